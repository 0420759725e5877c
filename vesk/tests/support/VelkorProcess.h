#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// The velkor executable run as a user runs it, for end-to-end tests: its
// lines of output are read while it runs.
class VelkorProcess {
 public:
  explicit VelkorProcess(QProcessEnvironment environment);
  ~VelkorProcess();

  void start(const QStringList &arguments);
  // Waits until a line of standard output starts with `prefix` and returns
  // it; the empty text when the program ended first or time ran out.
  QString waitForLine(const QString &prefix, int timeoutMs = 90'000);
  // Sends a signal (SIGINT, SIGKILL…) and waits for the exit; the exit code,
  // or -1 when the program did not exit normally.
  int stopWith(int signal, int timeoutMs = 60'000);
  int waitForExit(int timeoutMs = 60'000);

  QString output() const { return output_; }
  QString errors() const { return errors_; }

  static QString binary();

 private:
  void collect();

  QProcess process_;
  QString output_;
  QString errors_;
};
