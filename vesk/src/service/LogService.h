#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <memory>

#include "service/AbsLogService.h"

class IPathService;
class GlobalStream;

// The log: every record goes to "vesk_log.txt" in the project directory,
// emptied when the log opens at each start, and, when asked, to the console
// (standard error, coloured on a terminal). Every engine event is logged as
// "engine event: " and its message.
class LogService : public QObject, public AbsLogService {
  Q_OBJECT

 public:
  static constexpr const char *kFileName = "vesk_log.txt";

  LogService(IPathService &paths, GlobalStream &events, bool toConsole);

  void log(const QString &message,
           const std::source_location &where = std::source_location::current()) override;

 private:
  QFile file_;
  bool toConsole_;
  bool colourConsole_;
  QElapsedTimer sinceStart_;
};
