#pragma once

#include <memory>

#include "domain/interfaces/IPACService.h"

// The PAC service of the running platform; answers false without one.
class PACService : public IPACService {
 public:
  explicit PACService(std::unique_ptr<IPACService> platform);

  QCoro::Task<bool> setPACProxy(QString url) override;
  QCoro::Task<bool> removePACProxy() override;

 private:
  std::unique_ptr<IPACService> platform_;
};
