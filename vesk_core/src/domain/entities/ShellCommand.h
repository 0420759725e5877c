#pragma once

#include <QString>
#include <QStringList>

// One program to run and its arguments, each handed to the program as it
// stands: no shell reads them on the way.
struct ShellCommand {
  QString program;
  QStringList arguments;

  bool operator==(const ShellCommand &) const = default;
};
