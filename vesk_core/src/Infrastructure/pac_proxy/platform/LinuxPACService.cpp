#include "Infrastructure/pac_proxy/platform/LinuxPACService.h"

LinuxPACService::LinuxPACService(std::shared_ptr<LinuxProxySettings> settings,
                                 std::shared_ptr<ProxySettingsBackup> backup)
    : settings_(std::move(settings)), backup_(std::move(backup)) {}

QCoro::Task<bool> LinuxPACService::setPACProxy(QString url) {
  co_await backup_->recordOnce();
  co_return co_await settings_->usePac(url);
}

QCoro::Task<bool> LinuxPACService::removePACProxy() {
  if (const std::optional<bool> restored = co_await backup_->restore()) co_return *restored;
  co_return co_await settings_->switchOff();
}
