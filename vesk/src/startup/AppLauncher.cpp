#include "startup/AppLauncher.h"

QCoro::Task<> AppLauncher::launch() {
  for (const auto &task : tasks_) co_await task->initialize(context_);
}
