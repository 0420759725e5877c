#include "startup/task/InitAppUiTask.h"

#include <qcoro/qcorotimer.h>

#include <QTimer>

#include "startup/EntryPoint.h"
#include "startup/ServiceRegistry.h"

QCoro::Task<> InitAppUiTask::initialize(LaunchContext &context) {
  context.registry.get<EntryPoint>()->startInterface();
  QTimer turn;
  turn.setSingleShot(true);
  turn.start(0);
  co_await turn;
}
