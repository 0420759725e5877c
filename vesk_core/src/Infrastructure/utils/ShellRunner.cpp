#include "Infrastructure/utils/ShellRunner.h"

#include <qcoro/qcoroprocess.h>

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "Infrastructure/utils/ShellQuoting.h"
#include "domain/entities/ShellError.h"

namespace {

// The program's file: a path as it stands, a name through the search path.
bool isRunnable(const QString &program) {
  if (program.contains(QLatin1Char('/'))) return QFileInfo(program).isExecutable();
  return !QStandardPaths::findExecutable(program).isEmpty();
}

QCoro::Task<ShellOutput> runOne(ShellCommand command) {
  if (!isRunnable(command.program)) {
    throw ShellError(QStringLiteral("cannot run %1: no such program; check that it is installed")
                         .arg(command.program));
  }
  QProcess process;
  process.setStandardInputFile(QProcess::nullDevice());
  const bool started = co_await qCoro(process).start(command.program, command.arguments);
  if (!started) {
    throw ShellError(QStringLiteral("cannot run %1: %2; check that it is installed")
                         .arg(command.program, process.errorString()));
  }
  co_await qCoro(process).waitForFinished(-1);
  ShellOutput output;
  output.standardOutput = QString::fromLocal8Bit(process.readAllStandardOutput());
  output.standardError = QString::fromLocal8Bit(process.readAllStandardError());
  if (process.exitStatus() != QProcess::NormalExit) {
    throw ShellError(QStringLiteral("%1 ended abnormally: %2")
                         .arg(ShellQuoting::commandLine(command), process.errorString()));
  }
  output.exitCode = process.exitCode();
  if (output.exitCode != 0) {
    const QString said = output.standardError.trimmed().isEmpty() ? output.standardOutput.trimmed()
                                                                  : output.standardError.trimmed();
    throw ShellError(QStringLiteral("%1 exited with code %2%3")
                         .arg(ShellQuoting::commandLine(command))
                         .arg(output.exitCode)
                         .arg(said.isEmpty() ? QString() : QStringLiteral(": ") + said),
                     output.exitCode);
  }
  co_return output;
}

}  // namespace

QCoro::Task<QList<ShellOutput>> ShellRunner::runScript(QList<ShellCommand> commands) {
  QList<ShellOutput> outputs;
  for (const ShellCommand &command : commands) outputs.append(co_await runOne(command));
  co_return outputs;
}
