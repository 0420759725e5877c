#pragma once

#include <qcoro/qcorotask.h>

#include <memory>

#include "domain/entities/TaskResult.h"
#include "service/RunStateFile.h"

class AbsProxyEnvTask;
class AbsProxyServerTask;
class ConfigUseCase;
class ProxyServerUsecase;

// One acceleration run: the configuration checked, the machine prepared,
// the engine's servers started, the machine pointed at them; and all of it
// undone at stop.
class VeskTask {
 public:
  VeskTask(std::unique_ptr<AbsProxyEnvTask> envTask,
           std::unique_ptr<AbsProxyServerTask> proxyServerTask,
           std::shared_ptr<ConfigUseCase> configUseCase,
           std::shared_ptr<ProxyServerUsecase> proxyServerUsecase, RunStateFile runState);
  virtual ~VeskTask();

  ProxyPattern pattern() const;
  // A failed start leaves what it changed in place until stop().
  QCoro::Task<TaskResult> start();
  // Undoes the environment, then stops the servers; a second stop does
  // nothing.
  QCoro::Task<> stop();
  // The server results of the last start.
  const QList<ServerResult> &serverResults() const { return serverResults_; }
  // Undoes the environment change of this run's mode only (for a run of an
  // earlier process that did not stop).
  QCoro::Task<> restoreEnvironment();

 private:
  std::unique_ptr<AbsProxyEnvTask> envTask_;
  std::unique_ptr<AbsProxyServerTask> proxyServerTask_;
  std::shared_ptr<ConfigUseCase> configUseCase_;
  std::shared_ptr<ProxyServerUsecase> proxyServerUsecase_;
  RunStateFile runState_;
  QList<ServerResult> serverResults_;
  bool stopped_ = false;
};

// The three kinds of run, one per mode; each picks its parts.
class SystemProxyTask : public VeskTask {
  using VeskTask::VeskTask;
};
class PACProxyTask : public VeskTask {
  using VeskTask::VeskTask;
};
class HostsProxyTask : public VeskTask {
  using VeskTask::VeskTask;
};
