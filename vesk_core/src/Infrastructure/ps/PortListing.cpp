#include "Infrastructure/ps/PortListing.h"

#include <QRegularExpression>
#include <QStringList>
#include <stdexcept>

namespace {

QList<ListedSocket> matches(const QRegularExpression &pattern, const QString &output,
                            int addressGroup, int pidGroup) {
  QList<ListedSocket> sockets;
  QRegularExpressionMatchIterator it = pattern.globalMatch(output);
  while (it.hasNext()) {
    const QRegularExpressionMatch match = it.next();
    sockets.append({match.captured(addressGroup), match.captured(pidGroup), QString()});
  }
  return sockets;
}

QStringList wordsOf(const QString &line) {
  static const QRegularExpression kSpace(QStringLiteral("\\s+"));
  return line.trimmed().split(kSpace, Qt::SkipEmptyParts);
}

}  // namespace

QList<ListedSocket> PortListing::parseMacNetstat(const QString &output) {
  // Protocol, receive and send queue, local and foreign address, state,
  // receive and send high-water marks, pid, …
  static const QRegularExpression kLine(QStringLiteral(
      "tcp.*?\\s+\\d+\\s+\\d+\\s+(.*?)\\s+(.*?)\\s+(.*?)\\s+\\d+\\s+\\d+\\s+(.*?)\\s+"));
  return matches(kLine, output, 1, 4);
}

QList<ListedSocket> PortListing::parseWindowsNetstat(const QString &output) {
  // Protocol, local address, foreign address, state, pid.
  static const QRegularExpression kLine(
      QStringLiteral("TCP\\s+(.*?)\\s+(.*?)\\s+(.*?)\\s+(.*?)\\s"));
  return matches(kLine, output, 1, 4);
}

QList<ListedSocket> PortListing::parseSs(const QString &output) {
  // State, receive and send queue, local address, peer address, process:
  // users:(("name",pid=12,fd=3),…)
  static const QRegularExpression kHolder(QStringLiteral("users:\\(\\(\"(.*?)\",pid=(\\d+),"));
  QList<ListedSocket> sockets;
  for (const QString &line : output.split(QLatin1Char('\n'))) {
    const QStringList words = wordsOf(line);
    if (words.size() < 6 || words.first() == QLatin1String("State")) continue;
    const QRegularExpressionMatch holder = kHolder.match(line);
    if (!holder.hasMatch()) continue;
    sockets.append({words[3], holder.captured(2), holder.captured(1)});
  }
  return sockets;
}

QList<ListedSocket> PortListing::parseLsof(const QString &output) {
  // COMMAND PID USER FD TYPE DEVICE SIZE/OFF NODE NAME, the name being the
  // address followed by "(LISTEN)".
  QList<ListedSocket> sockets;
  for (const QString &line : output.split(QLatin1Char('\n'))) {
    QStringList words = wordsOf(line);
    if (words.size() < 9 || words.first() == QLatin1String("COMMAND")) continue;
    if (words.last().startsWith(QLatin1Char('('))) words.removeLast();
    sockets.append({words.last(), words[1], words[0]});
  }
  return sockets;
}

qint64 PortListing::parsePid(const QString &text) {
  static const QRegularExpression kDecimal(QStringLiteral("^[0-9]+$"));
  bool ok = false;
  const qint64 pid = text.toLongLong(&ok);
  if (!kDecimal.match(text).hasMatch() || !ok) {
    throw std::invalid_argument(
        QStringLiteral("the listing's pid column \"%1\" is not a decimal number")
            .arg(text)
            .toStdString());
  }
  return pid;
}

QString PortListing::wmicProcessName(const QString &output) {
  const QStringList lines = output.split(QLatin1Char('\n'));
  for (qsizetype i = lines.size() - 1; i > 0; --i) {
    if (!lines[i].trimmed().isEmpty()) return lines[i].trimmed();
  }
  return {};
}
