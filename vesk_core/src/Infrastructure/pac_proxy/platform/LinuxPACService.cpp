#include "Infrastructure/pac_proxy/platform/LinuxPACService.h"

#include "Infrastructure/system_proxy/platform/GnomeProxySettings.h"
#include "Infrastructure/utils/ServiceLog.h"

LinuxPACService::LinuxPACService(std::shared_ptr<IShellRunner> runner,
                                 std::shared_ptr<ProxySettingsBackup> backup)
    : runner_(std::move(runner)), backup_(std::move(backup)) {}

QCoro::Task<bool> LinuxPACService::setPACProxy(QString url) {
  try {
    co_await backup_->recordOnce();
    const QString schema = GnomeProxySettings::kSchema;
    // The address first, so that the mode switches to a complete setting.
    QList<ShellCommand> script{
        GnomeProxySettings::set(schema, QStringLiteral("autoconfig-url"), url),
        GnomeProxySettings::set(schema, QStringLiteral("mode"), QStringLiteral("auto"))};
    co_await runner_->runScript(script);
    co_return true;
  } catch (const std::exception &error) {
    ServiceLog::write(QStringLiteral("setPACProxy: ") + QString::fromStdString(error.what()));
    co_return false;
  }
}

QCoro::Task<bool> LinuxPACService::removePACProxy() {
  if (const std::optional<bool> restored = co_await backup_->restore()) co_return *restored;
  try {
    const ShellCommand command = GnomeProxySettings::set(
        GnomeProxySettings::kSchema, QStringLiteral("mode"), QStringLiteral("none"));
    co_await runner_->run(command);
    co_return true;
  } catch (const std::exception &error) {
    ServiceLog::write(QStringLiteral("removePACProxy: ") + QString::fromStdString(error.what()));
    co_return false;
  }
}
