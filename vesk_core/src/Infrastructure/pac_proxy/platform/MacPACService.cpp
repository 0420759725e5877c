#include "Infrastructure/pac_proxy/platform/MacPACService.h"

#include "Infrastructure/system_proxy/platform/MacNetworkServices.h"
#include "Infrastructure/utils/ServiceLog.h"

MacPACService::MacPACService(std::shared_ptr<IShellRunner> runner,
                             std::shared_ptr<ProxySettingsBackup> backup)
    : runner_(std::move(runner)), backup_(std::move(backup)) {}

QCoro::Task<bool> MacPACService::setPACProxy(QString url) {
  try {
    services_ = co_await MacNetworkServices::list(*runner_);
    co_await backup_->recordOnce();
    QStringList lines;
    for (const QString &service : services_) {
      lines << MacNetworkServices::line(QStringLiteral("-setautoproxyurl"), {service, url});
    }
    const QString script = lines.join(QLatin1Char('\n'));
    ServiceLog::write(QStringLiteral("setSystemProxy script: ") + script);
    const ShellCommand command = MacNetworkServices::shell(script);
    const ShellOutput output = co_await runner_->run(command);
    ServiceLog::write(QStringLiteral("setSystemProxy result: ") + output.standardOutput);
    co_return true;
  } catch (const std::exception &error) {
    ServiceLog::write(QStringLiteral("setPACProxy: ") + QString::fromStdString(error.what()));
    co_return false;
  }
}

QCoro::Task<bool> MacPACService::removePACProxy() {
  if (const std::optional<bool> restored = co_await backup_->restore()) co_return *restored;
  try {
    QStringList lines;
    for (const QString &service : services_) {
      lines << MacNetworkServices::line(QStringLiteral("-setautoproxystate"), {service}) +
                   QStringLiteral(" off");
    }
    const ShellCommand command = MacNetworkServices::shell(lines.join(QLatin1Char('\n')));
    co_await runner_->run(command);
    co_return true;
  } catch (const std::exception &error) {
    ServiceLog::write(QStringLiteral("removePACProxy: ") + QString::fromStdString(error.what()));
    co_return false;
  }
}
