#pragma once

#include <qcoro/qcorotask.h>

#include <memory>

#include "Infrastructure/utils/AdministratorRights.h"
#include "domain/interfaces/IShellRunner.h"

// Linux lets only root open ports below net.ipv4.ip_unprivileged_port_start
// (1024 unless changed), and hosts mode needs 80 and 443. This lowers the
// start to 80 for good: a file under /etc/sysctl.d for the next boots, and
// the running kernel's value now, in one administrator prompt.
class LowPortAccess {
 public:
  static constexpr const char *kSysctlFile = "/etc/sysctl.d/60-velkor-ports.conf";
  static constexpr const char *kKernelSetting = "/proc/sys/net/ipv4/ip_unprivileged_port_start";

  LowPortAccess(std::shared_ptr<IShellRunner> runner, AdministratorRights rights,
                QString sysctlFile = QLatin1String(kSysctlFile));

  // True when both changes were made; false when the prompt was refused or
  // a step failed (logged).
  QCoro::Task<bool> allowFromPort80();

 private:
  std::shared_ptr<IShellRunner> runner_;
  AdministratorRights rights_;
  QString sysctlFile_;
};
