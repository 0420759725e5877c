#include "Infrastructure/system_proxy/platform/SystemProxyUbuntuImpl.h"

SystemProxyUbuntuImpl::SystemProxyUbuntuImpl(std::shared_ptr<LinuxProxySettings> settings,
                                             std::shared_ptr<ProxySettingsBackup> backup)
    : settings_(std::move(settings)), backup_(std::move(backup)) {}

QCoro::Task<bool> SystemProxyUbuntuImpl::setSystemProxy(QString host, int port) {
  co_await backup_->recordOnce();
  co_return co_await settings_->useProxy(host, port);
}

QCoro::Task<bool> SystemProxyUbuntuImpl::removeSystemProxy() {
  if (const std::optional<bool> restored = co_await backup_->restore()) co_return *restored;
  co_return co_await settings_->switchOff();
}
