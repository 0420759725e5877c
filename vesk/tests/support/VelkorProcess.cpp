#include "VelkorProcess.h"

#include <signal.h>

#include <QTest>

VelkorProcess::VelkorProcess(QProcessEnvironment environment) {
  process_.setProcessEnvironment(environment);
}

VelkorProcess::~VelkorProcess() {
  if (process_.state() != QProcess::NotRunning) {
    process_.kill();
    process_.waitForFinished(10'000);
  }
}

QString VelkorProcess::binary() {
  return QStringLiteral(VELKOR_BINARY);
}

void VelkorProcess::start(const QStringList &arguments) {
  process_.start(binary(), arguments);
}

void VelkorProcess::collect() {
  output_ += QString::fromUtf8(process_.readAllStandardOutput());
  errors_ += QString::fromUtf8(process_.readAllStandardError());
}

QString VelkorProcess::waitForLine(const QString &prefix, int timeoutMs) {
  QString found;
  // Time running out leaves `found` empty, which is the answer.
  (void)QTest::qWaitFor(
      [&] {
        collect();
        for (const QString &line : output_.split(QLatin1Char('\n'))) {
          if (line.startsWith(prefix)) {
            found = line;
            return true;
          }
        }
        return process_.state() == QProcess::NotRunning;
      },
      timeoutMs);
  return found;
}

int VelkorProcess::stopWith(int signal, int timeoutMs) {
  if (process_.state() != QProcess::NotRunning) ::kill(pid_t(process_.processId()), signal);
  return waitForExit(timeoutMs);
}

int VelkorProcess::waitForExit(int timeoutMs) {
  // The state below tells whether the program ended in time.
  (void)QTest::qWaitFor([&] { return process_.state() == QProcess::NotRunning; }, timeoutMs);
  collect();
  if (process_.state() != QProcess::NotRunning) return -1;
  return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}
