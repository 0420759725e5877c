#pragma once

#include <QList>
#include <QString>

// One socket of a listing tool's output: its local address as the tool
// prints it, the holder's process identifier as text, and the holder's
// name when the tool prints it.
struct ListedSocket {
  QString localAddress;
  QString pid;
  QString processName;

  bool operator==(const ListedSocket &) const = default;
};

// Readers of the listing tools' text output, in the order of their lines.
class PortListing {
 public:
  // macOS "netstat -anvp tcp".
  static QList<ListedSocket> parseMacNetstat(const QString &output);
  // Windows "netstat -ano".
  static QList<ListedSocket> parseWindowsNetstat(const QString &output);
  // Linux "ss -ltnp": only sockets whose holder is shown (other users'
  // processes are not, to an ordinary user).
  static QList<ListedSocket> parseSs(const QString &output);
  // Linux "lsof -nP -iTCP:port -sTCP:LISTEN".
  static QList<ListedSocket> parseLsof(const QString &output);

  // A pid column as a number. Throws std::invalid_argument when it is not
  // a decimal integer.
  static qint64 parsePid(const QString &text);
  // The process name in "wmic process where processid=… get name" output:
  // its last non-empty line (the first is the column title).
  static QString wmicProcessName(const QString &output);
};
