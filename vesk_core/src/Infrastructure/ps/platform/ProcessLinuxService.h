#pragma once

#include <memory>

#include "Infrastructure/ps/PortListing.h"
#include "domain/interfaces/IProcessService.h"
#include "domain/interfaces/IShellRunner.h"

// Linux: listeners and their holders from "ss -ltnp", or from lsof where
// ss is missing.
class ProcessLinuxService : public IProcessService {
 public:
  explicit ProcessLinuxService(std::shared_ptr<IShellRunner> runner);

  QCoro::Task<VeskProcessInfo> findProcessByPort(AddressMatcher matcher, int port) override;
  QCoro::Task<bool> killProcess(qint64 pid) override;

 private:
  QCoro::Task<QList<ListedSocket>> listeners(int port);

  std::shared_ptr<IShellRunner> runner_;
};
