#pragma once

#include <QString>
#include <functional>
#include <source_location>

// Where the operating-system services write their log lines. The
// application points it at its own log when it wires its services; until
// then, and in programs without that log, lines go to standard error.
class ServiceLog {
 public:
  using Sink = std::function<void(const QString &message, const std::source_location &where)>;

  static void setSink(Sink sink);
  static void write(const QString &message,
                    const std::source_location &where = std::source_location::current());
};
