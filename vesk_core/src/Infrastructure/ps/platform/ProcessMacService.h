#pragma once

#include <memory>

#include "domain/interfaces/IProcessService.h"
#include "domain/interfaces/IShellRunner.h"

// macOS: listeners from "netstat -anvp tcp", names from "ps".
class ProcessMacService : public IProcessService {
 public:
  explicit ProcessMacService(std::shared_ptr<IShellRunner> runner);

  QCoro::Task<VeskProcessInfo> findProcessByPort(AddressMatcher matcher, int port) override;
  QCoro::Task<bool> killProcess(qint64 pid) override;

 private:
  std::shared_ptr<IShellRunner> runner_;
};
