#pragma once

#include <memory>

#include "domain/interfaces/ISystemProxyService.h"

// The system proxy service of the running platform; answers false without
// one.
class SystemProxyService : public ISystemProxyService {
 public:
  explicit SystemProxyService(std::unique_ptr<ISystemProxyService> platform);

  QCoro::Task<bool> setSystemProxy(QString host, int port) override;
  QCoro::Task<bool> removeSystemProxy() override;

 private:
  std::unique_ptr<ISystemProxyService> platform_;
};
