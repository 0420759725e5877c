#pragma once

#include <qcoro/qcorotask.h>

#include <QList>

#include "domain/entities/ShellCommand.h"
#include "domain/entities/ShellOutput.h"

// Runs the operating system's own command-line tools. An interface, so
// that tests can record the commands or answer for the tools.
class IShellRunner {
 public:
  virtual ~IShellRunner() = default;

  // Runs the commands one after the other, each without a shell, and gives
  // their outputs. Throws ShellError when one cannot be started or exits
  // with a non-zero code; the commands after it do not run.
  virtual QCoro::Task<QList<ShellOutput>> runScript(QList<ShellCommand> commands) = 0;

  // Runs one command; throws like runScript.
  QCoro::Task<ShellOutput> run(ShellCommand command) {
    QList<ShellCommand> commands;
    commands.append(std::move(command));
    const QList<ShellOutput> outputs = co_await runScript(std::move(commands));
    co_return outputs.first();
  }
};
