#include "utils/Detached.h"

#include "utils/Log.h"

namespace {

// The coroutine's frame owns the task until it ends.
QCoro::Task<> runLogged(QCoro::Task<> task, QString description, std::function<void()> done) {
  try {
    co_await task;
  } catch (const std::exception &error) {
    printD(description + QStringLiteral(" failed: ") + QString::fromStdString(error.what()));
  }
  if (done) done();
}

}  // namespace

void startDetached(QCoro::Task<> task, QString description, std::function<void()> done) {
  runLogged(std::move(task), std::move(description), std::move(done));
}
