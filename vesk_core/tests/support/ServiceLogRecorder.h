#pragma once

#include <QStringList>

#include "Infrastructure/utils/ServiceLog.h"

// Keeps the operating-system services' log lines for the test's lifetime.
class ServiceLogRecorder {
 public:
  ServiceLogRecorder() {
    ServiceLog::setSink(
        [this](const QString &message, const std::source_location &) { messages.append(message); });
  }
  ~ServiceLogRecorder() { ServiceLog::setSink({}); }
  ServiceLogRecorder(const ServiceLogRecorder &) = delete;
  ServiceLogRecorder &operator=(const ServiceLogRecorder &) = delete;

  bool has(const QString &prefix) const {
    for (const QString &message : messages) {
      if (message.startsWith(prefix)) return true;
    }
    return false;
  }

  QStringList messages;
};
