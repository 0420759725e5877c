#include "Infrastructure/ps/LowPortAccess.h"

#include "Infrastructure/utils/ServiceLog.h"
#include "domain/entities/ShellError.h"

LowPortAccess::LowPortAccess(std::shared_ptr<IShellRunner> runner, AdministratorRights rights,
                             QString sysctlFile)
    : runner_(std::move(runner)), rights_(rights), sysctlFile_(std::move(sysctlFile)) {}

QCoro::Task<bool> LowPortAccess::allowFromPort80() {
  // One shell, so that one prompt covers both steps; the file names reach
  // it as positional parameters.
  const ShellCommand lower{
      QStringLiteral("/bin/sh"),
      {QStringLiteral("-c"),
       QStringLiteral("printf 'net.ipv4.ip_unprivileged_port_start = 80\\n' > \"$1\" && "
                      "printf 80 > \"$2\""),
       QStringLiteral("sh"), sysctlFile_, QLatin1String(kKernelSetting)}};
  try {
    co_await runner_->run(rights_.runWithAdministrator(lower));
  } catch (const ShellError &error) {
    ServiceLog::write(QStringLiteral("allowFromPort80: ") + QString::fromStdString(error.what()));
    co_return false;
  }
  co_return true;
}
