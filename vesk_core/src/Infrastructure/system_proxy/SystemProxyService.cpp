#include "Infrastructure/system_proxy/SystemProxyService.h"

SystemProxyService::SystemProxyService(std::unique_ptr<ISystemProxyService> platform)
    : platform_(std::move(platform)) {}

QCoro::Task<bool> SystemProxyService::setSystemProxy(QString host, int port) {
  if (!platform_) co_return false;
  co_return co_await platform_->setSystemProxy(std::move(host), port);
}

QCoro::Task<bool> SystemProxyService::removeSystemProxy() {
  if (!platform_) co_return false;
  co_return co_await platform_->removeSystemProxy();
}
