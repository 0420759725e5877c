#include "cli/RestoreCommand.h"

#include <qcoro/qcorotask.h>

#include <cstdio>

#include "cli/CommandStart.h"
#include "service/IPathService.h"
#include "startup/ServiceRegistry.h"
#include "usecase/RunRecovery.h"

namespace RestoreCommand {
namespace {

using CommandStart::print;

QCoro::Task<int> restore(bool verbose) {
  co_await CommandStart::start(verbose);
  ServiceRegistry &registry = ServiceRegistry::instance();
  const RunStateFile state = RunStateFile::of(*registry.get<IPathService>());
  const auto left = state.read();
  if (left && RunStateFile::isRunning(*left)) {
    print(stdout, QStringLiteral("a run of process %1 is still going; stop it (Ctrl-C in its "
                                 "terminal) instead of restoring\n")
                      .arg(left->processId));
    co_return 0;
  }
  RunRecovery recovery(registry, state);
  const QString undone = co_await recovery.recover();
  print(stdout,
        (undone.isEmpty() ? QStringLiteral("nothing to undo") : undone) + QLatin1Char('\n'));
  co_return 0;
}

}  // namespace

void start(bool verbose) {
  CommandStart::finish(QStringLiteral("restore"), restore(verbose));
}

}  // namespace RestoreCommand
