#include "usecase/task/OnlyWebProxyServerTask.h"

#include "usecase/ProxyServerUsecase.h"

QCoro::Task<QList<ServerResult>> OnlyWebProxyServerTask::start() {
  const ServerResult web = co_await servers_->startWebServer(ProxyPattern::hosts);
  co_return QList<ServerResult>{web};
}

QCoro::Task<> OnlyWebProxyServerTask::stop() {
  servers_->stopWebServer();
  co_return;
}
