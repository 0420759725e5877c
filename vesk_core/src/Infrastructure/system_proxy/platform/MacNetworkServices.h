#pragma once

#include <qcoro/qcorotask.h>

#include <QStringList>

#include "domain/interfaces/IShellRunner.h"

// macOS network services, as networksetup names them, and the /bin/sh
// scripts of networksetup lines that change their proxy settings.
class MacNetworkServices {
 public:
  // Lists the services and logs the listing; a disabled one keeps its
  // leading "*".
  static QCoro::Task<QStringList> list(IShellRunner &runner);
  // The service names in a listing.
  static QStringList parse(const QString &listing);
  // One script line: "networksetup", the option, and each value in double
  // quotes, escaped so that the shell passes it on exactly.
  static QString line(const QString &option, const QStringList &values);
  // /bin/sh -c `script`.
  static ShellCommand shell(const QString &script);
};
