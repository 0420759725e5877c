#include "usecase/RunRecovery.h"

#include "usecase/task/VeskTask.h"
#include "usecase/task/VeskTasks.h"
#include "utils/Log.h"

QCoro::Task<QString> RunRecovery::recover() {
  const auto run = state_.read();
  if (!run) co_return QString();
  if (RunStateFile::isRunning(*run)) {
    printD(
        QStringLiteral("a run of process %1 is still going; its changes stay").arg(run->processId));
    co_return QString();
  }
  auto task = VeskTasks::create(registry_, run->pattern);
  co_await task->restoreEnvironment();
  const QString undone =
      QStringLiteral("undid the %1 of a run that did not stop (process %2)")
          .arg(run->pattern == ProxyPattern::hosts ? QStringLiteral("hosts file entries")
               : run->pattern == ProxyPattern::pac ? QStringLiteral("PAC setting")
                                                   : QStringLiteral("system proxy setting"))
          .arg(run->processId);
  printD(undone);
  co_return undone;
}
