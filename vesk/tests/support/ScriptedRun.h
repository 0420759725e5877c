#pragma once

#include <qcoro/qcorotask.h>

#include <QNetworkAccessManager>
#include <QStringList>
#include <memory>
#include <optional>
#include <stdexcept>

#include "CertificateMaker.h"
#include "Infrastructure/server/impl/EngineWebServer.h"
#include "Infrastructure/server/impl/IMITMServer.h"
#include "Infrastructure/utils/Pending.h"
#include "engine/EngineClient.h"
#include "engine/GlobalStream.h"
#include "service/IConfigService.h"
#include "service/PathService.h"
#include "usecase/CertificateUseCase.h"
#include "usecase/ConfigUseCase.h"
#include "usecase/ProxyServerUsecase.h"
#include "usecase/task/AbsProxyEnvTask.h"
#include "usecase/task/AbsProxyServerTask.h"
#include "usecase/task/VeskTask.h"

// Acceleration runs whose parts follow a script instead of changing the
// machine: each records its steps, and a start can be held until the test
// releases it.
struct RunScript {
  QStringList steps;
  VerifyState verifies = VerifyState::verified;
  QList<ServerResult> results{
      {ServerStatus::started, QStringLiteral("Server started:8080,8443"), WebType::webProxy}};
  // A start that fails with this error instead of giving a result.
  QString error;
  // When set, the servers' start waits until it is set.
  std::optional<Pending<bool>> gate;

  void hold() { gate = Pending<bool>(); }
  void release() {
    if (gate) gate->set(true);
  }
};

class ScriptedEnvTask : public AbsProxyEnvTask {
 public:
  ScriptedEnvTask(RunScript &script, ProxyPattern pattern) : script_(script), pattern_(pattern) {}
  QString typeName() const override { return QStringLiteral("ScriptedEnvTask"); }
  ProxyPattern pattern() const override { return pattern_; }
  QCoro::Task<VerifyState> verify() override {
    script_.steps << QStringLiteral("verify");
    co_return script_.verifies;
  }
  QCoro::Task<> running(QList<ServerResult>) override {
    script_.steps << QStringLiteral("running");
    co_return;
  }
  QCoro::Task<> stop() override {
    script_.steps << QStringLiteral("environment stop");
    co_return;
  }

 private:
  RunScript &script_;
  ProxyPattern pattern_;
};

class ScriptedServerTask : public AbsProxyServerTask {
 public:
  explicit ScriptedServerTask(RunScript &script) : script_(script) {}
  QString typeName() const override { return QStringLiteral("ScriptedServerTask"); }
  QCoro::Task<QList<ServerResult>> start() override {
    script_.steps << QStringLiteral("servers start");
    if (script_.gate) {
      const Pending<bool> gate = *script_.gate;
      co_await gate.wait();
    }
    if (!script_.error.isEmpty()) throw std::runtime_error(script_.error.toStdString());
    co_return QList<ServerResult>(script_.results);
  }
  QCoro::Task<> stop() override {
    script_.steps << QStringLiteral("servers stop");
    co_return;
  }

 private:
  RunScript &script_;
};

// An official configuration without domains or scripts, from nowhere.
class EmptyConfigService : public IConfigService {
 public:
  QCoro::Task<Config> getConfig() override { co_return Config{}; }
  QCoro::Task<QString> downLoadJsContent(QString) override { co_return QString(); }
  QCoro::Task<VersionInfo> getVersionInfo() override { co_return VersionInfo(newest); }

  VersionInfo newest;
};

// The use cases a run needs, on a project directory of the test's.
struct RunServices {
  explicit RunServices(const QString &projectDirectory)
      : paths(std::make_shared<PathService>(projectDirectory, '/', QString())),
        configService(std::make_shared<EmptyConfigService>()),
        config(std::make_shared<ConfigUseCase>(configService, paths, certificateMaker(paths),
                                               QStringLiteral("velkor.test"),
                                               QStringLiteral("1.0.0"))),
        servers(std::make_shared<ProxyServerUsecase>(
            std::make_shared<EngineWebServer>(EngineClient::instance()),
            std::make_shared<IMITMServer>(EngineClient::instance()), config,
            GlobalStream::instance(), false)),
        runState(projectDirectory + QStringLiteral("/") + RunStateFile::kFileName) {}

  // A run of `pattern` that follows `script`.
  std::shared_ptr<VeskTask> run(RunScript &script, ProxyPattern pattern) {
    auto env = std::make_unique<ScriptedEnvTask>(script, pattern);
    auto server = std::make_unique<ScriptedServerTask>(script);
    switch (pattern) {
      case ProxyPattern::system:
        return std::make_shared<SystemProxyTask>(std::move(env), std::move(server), config, servers,
                                                 RunStateFile(runState));
      case ProxyPattern::hosts:
        return std::make_shared<HostsProxyTask>(std::move(env), std::move(server), config, servers,
                                                RunStateFile(runState));
      default:
        return std::make_shared<PACProxyTask>(std::move(env), std::move(server), config, servers,
                                              RunStateFile(runState));
    }
  }

  std::shared_ptr<PathService> paths;
  std::shared_ptr<EmptyConfigService> configService;
  std::shared_ptr<ConfigUseCase> config;
  std::shared_ptr<ProxyServerUsecase> servers;
  QString runState;
};
