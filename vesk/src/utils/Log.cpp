#include "utils/Log.h"

#include <cstdio>

#include "service/AbsLogService.h"
#include "startup/ServiceRegistry.h"

void printD(const QString &message, const std::source_location &where) {
  ServiceRegistry &registry = ServiceRegistry::instance();
  if (registry.isRegistered<AbsLogService>()) {
    registry.get<AbsLogService>()->log(message, where);
    return;
  }
  std::fprintf(stderr, "velkor: %s\n", qPrintable(message));
}
