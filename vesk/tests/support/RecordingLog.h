#pragma once

#include <QStringList>
#include <memory>

#include "service/AbsLogService.h"
#include "startup/ServiceRegistry.h"

// A log that keeps its messages, registered in place of the real one.
class RecordingLog : public AbsLogService {
 public:
  void log(const QString &message, const std::source_location &) override {
    messages.append(message);
  }
  bool has(const QString &prefix) const {
    for (const QString &message : messages) {
      if (message.startsWith(prefix)) return true;
    }
    return false;
  }

  static std::shared_ptr<RecordingLog> install() {
    auto log = std::make_shared<RecordingLog>();
    ServiceRegistry::instance().registerSingleton<AbsLogService>(log);
    return log;
  }

  QStringList messages;
};
