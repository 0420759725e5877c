#pragma once

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>

// Work that is started and not awaited by its caller: each task runs on the
// event loop; a failure is logged with its description. Whoever must know
// that all of it has finished (a command about to exit) waits for `idle`.
class BackgroundTasks : public QObject {
  Q_OBJECT

 public:
  void start(QCoro::Task<> task, QString description);
  int running() const { return running_; }
  // Completes once no task is running.
  QCoro::Task<> waitUntilIdle();

 signals:
  void idle();

 private:
  void finished();

  int running_ = 0;
};
