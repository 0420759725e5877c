#include "Infrastructure/HostsBlock.h"

#include <QFile>
#include <QRegularExpression>

#include "domain/interfaces/IHostsService.h"

const QString HostsBlock::kStartMarker = QStringLiteral("# Add by Velkor加速器");
const QString HostsBlock::kEndMarker = QStringLiteral("# End by Velkor加速器");

namespace {

// The lines of a text as a line reader gives them: any of the usual line
// endings, no empty line after a final line break.
QStringList linesOf(const QString &content) {
  static const QRegularExpression kLineBreak(QStringLiteral("\r\n|\r|\n"));
  QStringList lines = content.split(kLineBreak);
  if (lines.last().isEmpty()) lines.removeLast();
  return lines;
}

qsizetype lastLine(const QStringList &lines, const QString &marker) {
  for (qsizetype i = lines.size() - 1; i >= 0; --i) {
    if (lines[i].trimmed() == marker) return i;
  }
  return -1;
}

}  // namespace

QString HostsBlock::apply(const QString &content, const QStringList &entries) {
  QStringList lines = linesOf(content);
  const qsizetype start = lastLine(lines, kStartMarker);
  const qsizetype end = lastLine(lines, kEndMarker);
  const QString joined = entries.join(QLatin1Char('\n'));
  if (start < 0 || end < 0 || start >= end) {
    lines << kStartMarker << joined << kEndMarker;
  } else {
    lines.remove(start, end - start + 1);
    if (!entries.isEmpty()) {
      lines.insert(start, kEndMarker);
      lines.insert(start, joined);
      lines.insert(start, kStartMarker);
    }
  }
  // A file that ended with a line break keeps it, so that a line another
  // program appends later does not run on into the last one.
  const bool endedWithBreak =
      content.endsWith(QLatin1Char('\n')) || content.endsWith(QLatin1Char('\r'));
  return lines.join(QLatin1Char('\n')) + (endedWithBreak ? QStringLiteral("\n") : QString());
}

void HostsBlock::rewriteFile(const QString &path, const QStringList &entries) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    throw HostsError(
        QStringLiteral("cannot read the hosts file %1: %2").arg(path, file.errorString()));
  }
  const QString content = QString::fromUtf8(file.readAll());
  file.close();
  // Written in place, so that the file keeps its owner, mode and access
  // list.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    throw HostsError(
        QStringLiteral("cannot write the hosts file %1: %2").arg(path, file.errorString()));
  }
  const QByteArray bytes = apply(content, entries).toUtf8();
  if (file.write(bytes) != bytes.size() || !file.flush()) {
    throw HostsError(
        QStringLiteral("cannot write the hosts file %1: %2").arg(path, file.errorString()));
  }
}
