#include "usecase/task/VeskTask.h"

#include <qcoro/qcorotimer.h>

#include <QTimer>

#include "usecase/ConfigUseCase.h"
#include "usecase/ProxyServerUsecase.h"
#include "usecase/task/AbsProxyEnvTask.h"
#include "usecase/task/AbsProxyServerTask.h"
#include "utils/Log.h"
#include "utils/Toast.h"

VeskTask::VeskTask(std::unique_ptr<AbsProxyEnvTask> envTask,
                   std::unique_ptr<AbsProxyServerTask> proxyServerTask,
                   std::shared_ptr<ConfigUseCase> configUseCase,
                   std::shared_ptr<ProxyServerUsecase> proxyServerUsecase, RunStateFile runState)
    : envTask_(std::move(envTask)),
      proxyServerTask_(std::move(proxyServerTask)),
      configUseCase_(std::move(configUseCase)),
      proxyServerUsecase_(std::move(proxyServerUsecase)),
      runState_(std::move(runState)) {}

VeskTask::~VeskTask() = default;

ProxyPattern VeskTask::pattern() const {
  return envTask_->pattern();
}

QCoro::Task<TaskResult> VeskTask::start() {
  printD(QStringLiteral("start proxy task"));
  printD(QStringLiteral("start proxy task ") + envTask_->typeName() + QLatin1Char(' ') +
         proxyServerTask_->typeName() + QLatin1Char('}'));
  ConfigUseCase::CheckCallbacks callbacks;
  callbacks.onChanged = [] { showToast(QStringLiteral("检测到用户配置已更新，正在载入...")); };
  co_await configUseCase_->checkConfig(callbacks);

  // From here on the machine changes, and a stop must undo it even when the
  // start fails. The run is recorded first, so that one that never stops is
  // undone at the next launch.
  stopped_ = false;
  // A stop that comes while the start goes on (a cancelled start) cannot
  // undo what the start does after it: whatever the outcome, the next stop
  // must run again.
  struct StopAgain {
    bool &stopped;
    ~StopAgain() { stopped = false; }
  } stopAgain{stopped_};
  runState_.record(pattern());
  const VerifyState state = co_await envTask_->verify();
  printD(QStringLiteral("verifyState:") + toString(state));
  if (state != VerifyState::verified) co_return TaskResult{TaskStatus::unVerify, std::nullopt};

  const QList<ServerResult> results = co_await proxyServerTask_->start();
  serverResults_ = results;
  QStringList described;
  for (const ServerResult &result : results) described.append(result.toString());
  printD(QStringLiteral("serverResult:[") + described.join(QLatin1String(", ")) + QLatin1Char(']'));
  for (const ServerResult &result : results) {
    if (result.status != ServerStatus::started) {
      co_return TaskResult{TaskStatus::serverStartFailed, result};
    }
  }

  if (pattern() == ProxyPattern::hosts) {
    proxyServerUsecase_->setProxyPort(QString());
    QTimer turn;
    turn.setSingleShot(true);
    turn.start(0);
    co_await turn;
  } else {
    co_await envTask_->running(results);
  }
  co_return TaskResult{TaskStatus::success, std::nullopt};
}

QCoro::Task<> VeskTask::stop() {
  if (stopped_) {
    printD(QStringLiteral("已经stop了"));
    co_return;
  }
  stopped_ = true;
  co_await envTask_->stop();
  co_await proxyServerTask_->stop();
  runState_.clear();
}

QCoro::Task<> VeskTask::restoreEnvironment() {
  co_await envTask_->stop();
  runState_.clear();
}
