#include "Infrastructure/pac_proxy/PACService.h"

PACService::PACService(std::unique_ptr<IPACService> platform) : platform_(std::move(platform)) {}

QCoro::Task<bool> PACService::setPACProxy(QString url) {
  if (!platform_) co_return false;
  co_return co_await platform_->setPACProxy(std::move(url));
}

QCoro::Task<bool> PACService::removePACProxy() {
  if (!platform_) co_return false;
  co_return co_await platform_->removePACProxy();
}
