#include "startup/task/VESKEngineTask.h"

#include "engine/EngineClient.h"
#include "utils/Detached.h"

QCoro::Task<> VESKEngineTask::initialize(LaunchContext &) {
  startDetached(EngineClient::instance().initSdk(), QStringLiteral("initialising the engine"));
  co_return;
}
