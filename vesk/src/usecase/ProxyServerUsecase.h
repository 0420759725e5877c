#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>

#include "domain/entities/ServerResult.h"

class ConfigUseCase;
class GlobalStream;
class IMITMServerService;
class IProxyServerService;

// Starts and stops the engine's two servers for a run and learns whether a
// start worked from the engine's first event about it.
class ProxyServerUsecase {
 public:
  ProxyServerUsecase(std::shared_ptr<IProxyServerService> webServer,
                     std::shared_ptr<IMITMServerService> mitmServer,
                     std::shared_ptr<ConfigUseCase> configUseCase, GlobalStream &events,
                     bool alwaysDynamicPorts);

  // Starts the web service: on 80 and 443 in hosts mode, on two free ports
  // otherwise (or always, with dynamic ports set). The result is the first
  // web-service event after the request, or the engine's error when it
  // refused the call before posting one.
  QCoro::Task<ServerResult> startWebServer(ProxyPattern pattern);
  // Starts the intercepting proxy in front of the web service's plain-HTTP
  // `port`.
  QCoro::Task<ServerResult> startMitmServer(QString port);
  void stopWebServer();
  void stopMitmServer();

  // The port shown on the accelerated screen; empty when there is none.
  const QString &proxyPort() const { return proxyPort_; }
  void setProxyPort(const QString &port) { proxyPort_ = port; }

 private:
  std::shared_ptr<IProxyServerService> webServer_;
  std::shared_ptr<IMITMServerService> mitmServer_;
  std::shared_ptr<ConfigUseCase> configUseCase_;
  GlobalStream &events_;
  bool alwaysDynamicPorts_;
  QString proxyPort_;
};
