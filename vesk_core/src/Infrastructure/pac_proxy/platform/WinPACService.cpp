#include "Infrastructure/pac_proxy/platform/WinPACService.h"

#include "Infrastructure/system_proxy/platform/WindowsProxySettings.h"
#include "Infrastructure/utils/ServiceLog.h"

WinPACService::WinPACService(std::shared_ptr<IShellRunner> runner,
                             std::shared_ptr<ProxySettingsBackup> backup)
    : runner_(std::move(runner)), backup_(std::move(backup)) {}

QCoro::Task<bool> WinPACService::writeAddress(QString url) {
  try {
    const ShellCommand command =
        WindowsProxySettings::add(QStringLiteral("AutoConfigURL"), QStringLiteral("REG_SZ"), url);
    co_await runner_->run(command);
    co_return true;
  } catch (const std::exception &error) {
    ServiceLog::write(QStringLiteral("AutoConfigURL: ") + QString::fromStdString(error.what()));
    co_return false;
  }
}

QCoro::Task<bool> WinPACService::setPACProxy(QString url) {
  co_await backup_->recordOnce();
  co_return co_await writeAddress(std::move(url));
}

QCoro::Task<bool> WinPACService::removePACProxy() {
  if (const std::optional<bool> restored = co_await backup_->restore()) co_return *restored;
  co_return co_await writeAddress(QString());
}
