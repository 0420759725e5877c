#include "Infrastructure/utils/ServiceLog.h"

#include <cstdio>

namespace {

ServiceLog::Sink &sink() {
  static ServiceLog::Sink current;
  return current;
}

}  // namespace

void ServiceLog::setSink(Sink newSink) {
  sink() = std::move(newSink);
}

void ServiceLog::write(const QString &message, const std::source_location &where) {
  if (sink()) {
    sink()(message, where);
    return;
  }
  std::fprintf(stderr, "velkor: %s\n", qPrintable(message));
}
