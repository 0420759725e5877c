#pragma once

#include <QDebug>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace test {

// What a command-line tool printed, without the final line break; empty,
// with a warning, when it cannot be run or fails.
inline QString toolOutput(const QString &program, const QStringList &arguments) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished() || process.exitStatus() != QProcess::NormalExit ||
      process.exitCode() != 0) {
    qWarning() << program << arguments << "failed:" << process.errorString()
               << process.readAllStandardError();
    return {};
  }
  QString output = QString::fromUtf8(process.readAllStandardOutput());
  if (output.endsWith('\n')) output.chop(1);
  return output;
}

}  // namespace test
