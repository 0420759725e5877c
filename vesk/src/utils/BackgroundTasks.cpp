#include "utils/BackgroundTasks.h"

#include <qcoro/qcorosignal.h>

#include <QPointer>

#include "utils/Detached.h"

void BackgroundTasks::start(QCoro::Task<> task, QString description) {
  ++running_;
  startDetached(std::move(task), std::move(description), [owner = QPointer(this)] {
    if (owner) owner->finished();
  });
}

void BackgroundTasks::finished() {
  if (--running_ == 0) emit idle();
}

QCoro::Task<> BackgroundTasks::waitUntilIdle() {
  if (running_ == 0) co_return;
  co_await qCoro(this, &BackgroundTasks::idle);
}
