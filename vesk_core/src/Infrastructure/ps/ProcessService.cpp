#include "Infrastructure/ps/ProcessService.h"

ProcessService::ProcessService(std::unique_ptr<IProcessService> platform)
    : platform_(std::move(platform)) {}

QCoro::Task<VeskProcessInfo> ProcessService::findProcessByPort(AddressMatcher matcher, int port) {
  if (!platform_) co_return VeskProcessInfo::notFound();
  co_return co_await platform_->findProcessByPort(std::move(matcher), port);
}

QCoro::Task<bool> ProcessService::killProcess(qint64 pid) {
  if (!platform_) co_return false;
  co_return co_await platform_->killProcess(pid);
}
