#include "service/LogService.h"

#include <unistd.h>

#include <QDateTime>
#include <cstdio>

#include "engine/GlobalStream.h"
#include "service/IPathService.h"
#include "service/LogRecordFormat.h"

LogService::LogService(IPathService &paths, GlobalStream &events, bool toConsole)
    : toConsole_(toConsole), colourConsole_(isatty(STDERR_FILENO) == 1) {
  sinceStart_.start();
  file_.setFileName(paths.getProjectPath() + paths.separator() + QLatin1String(kFileName));
  if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    std::fprintf(stderr, "velkor: cannot write the log file %s: %s\n", qPrintable(file_.fileName()),
                 qPrintable(file_.errorString()));
  }
  connect(
      &events.globalStream(), &GlobalStream::eventReceived, this,
      [this](const EventEntry &event) { log(QStringLiteral("engine event: ") + event.message); });
  connect(&events, &GlobalStream::streamFailed, this, [this](const QString &error) {
    log(QStringLiteral("engine event stream ended: ") + error);
  });
}

void LogService::log(const QString &message, const std::source_location &where) {
  const QString record =
      LogRecordFormat::box(message, where, QDateTime::currentDateTime(), sinceStart_.elapsed());
  if (file_.isOpen()) {
    file_.write(record.toUtf8());
    file_.flush();
  }
  if (toConsole_) {
    const QByteArray text = (colourConsole_ ? LogRecordFormat::coloured(record) : record).toUtf8();
    std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
  }
}
