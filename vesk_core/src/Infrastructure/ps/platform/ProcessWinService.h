#pragma once

#include <memory>

#include "domain/interfaces/IProcessService.h"
#include "domain/interfaces/IShellRunner.h"

// Windows: listeners from "netstat -ano", names from "wmic".
class ProcessWinService : public IProcessService {
 public:
  explicit ProcessWinService(std::shared_ptr<IShellRunner> runner);

  QCoro::Task<VeskProcessInfo> findProcessByPort(AddressMatcher matcher, int port) override;
  QCoro::Task<bool> killProcess(qint64 pid) override;

 private:
  std::shared_ptr<IShellRunner> runner_;
};
