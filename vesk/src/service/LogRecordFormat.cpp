#include "service/LogRecordFormat.h"

#include <QFileInfo>
#include <QStringList>

namespace LogRecordFormat {
namespace {

QString rule(QChar corner, QChar line) {
  return corner + QString(kWidth - 1, line);
}

QString elapsed(qint64 ms) {
  return QStringLiteral("%1:%2:%3.%4")
      .arg(ms / 3'600'000)
      .arg(ms / 60'000 % 60, 2, 10, QLatin1Char('0'))
      .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
      .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

}  // namespace

QString box(const QString &message, const std::source_location &where, const QDateTime &time,
            qint64 sinceStartMs) {
  const QString caller = QStringLiteral("%1:%2 %3")
                             .arg(QFileInfo(QString::fromUtf8(where.file_name())).fileName())
                             .arg(where.line())
                             .arg(QString::fromUtf8(where.function_name()));
  QStringList lines;
  lines << rule(QChar(0x250C), QChar(0x2500))  // ┌───
        << QStringLiteral("\u2502 #0   ") + caller << rule(QChar(0x251C), QChar(0x2504))  // ├┄┄┄
        << QStringLiteral("\u2502 ") + time.toString(QStringLiteral("HH:mm:ss.zzz")) +
               QStringLiteral(" (+") + elapsed(sinceStartMs) + QLatin1Char(')')
        << rule(QChar(0x251C), QChar(0x2504));
  for (const QString &line : message.split(QLatin1Char('\n'))) {
    lines << QStringLiteral("\u2502 \U0001F4A1 ") + line;
  }
  lines << rule(QChar(0x2514), QChar(0x2500));  // └───
  return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString coloured(const QString &record) {
  return QStringLiteral("\x1b[38;5;12m") + record.chopped(1) + QStringLiteral("\x1b[0m\n");
}

}  // namespace LogRecordFormat
