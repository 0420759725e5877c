#include "utils/Toast.h"

#include "startup/EntryPoint.h"
#include "startup/ServiceRegistry.h"
#include "utils/Log.h"

void showToast(const QString &text) {
  ServiceRegistry &registry = ServiceRegistry::instance();
  if (registry.isRegistered<EntryPoint>()) {
    registry.get<EntryPoint>()->showToast(text);
    return;
  }
  printD(QStringLiteral("toast: ") + text);
}
