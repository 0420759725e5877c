#pragma once

#include <QStringList>

// The `velkor` program's commands. Returns the process exit code; a command
// that runs on the event loop returns -1 and ends the loop with its code.
namespace CommandLine {

int run(const QStringList &arguments);

// Every command and setting.
QString helpText();

}  // namespace CommandLine
