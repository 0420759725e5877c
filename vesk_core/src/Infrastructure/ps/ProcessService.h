#pragma once

#include <memory>

#include "domain/interfaces/IProcessService.h"

// The process service of the running platform; finds nothing and ends
// nothing without one.
class ProcessService : public IProcessService {
 public:
  explicit ProcessService(std::unique_ptr<IProcessService> platform);

  QCoro::Task<VeskProcessInfo> findProcessByPort(AddressMatcher matcher, int port) override;
  QCoro::Task<bool> killProcess(qint64 pid) override;

 private:
  std::unique_ptr<IProcessService> platform_;
};
