#pragma once

#include "usecase/task/EnvTaskBase.h"

class HostsUseCase;

// Hosts mode: every configured host is pointed at this machine in the hosts
// file, and the entries are removed at stop.
class HostsEnvTask : public EnvTaskBase {
 public:
  HostsEnvTask(std::shared_ptr<ConfigUseCase> configUseCase,
               std::shared_ptr<CertificateUseCase> certificates,
               std::shared_ptr<HostsUseCase> hosts)
      : EnvTaskBase(std::move(configUseCase), std::move(certificates)), hosts_(std::move(hosts)) {}

  QString typeName() const override { return QStringLiteral("HostsEnvTask"); }
  ProxyPattern pattern() const override { return ProxyPattern::hosts; }
  QCoro::Task<VerifyState> verify() override;
  QCoro::Task<> running(QList<ServerResult> results) override;
  QCoro::Task<> stop() override;

 private:
  std::shared_ptr<HostsUseCase> hosts_;
};
