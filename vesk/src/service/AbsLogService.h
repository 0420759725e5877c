#pragma once

#include <QString>
#include <source_location>

// The application log.
class AbsLogService {
 public:
  virtual ~AbsLogService() = default;
  // Logs one message at information level; `where` is the caller.
  virtual void log(const QString &message,
                   const std::source_location &where = std::source_location::current()) = 0;
};
