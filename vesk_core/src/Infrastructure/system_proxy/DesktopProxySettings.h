#pragma once

#include "Infrastructure/system_proxy/ProxySettingsSnapshot.h"

// One desktop's proxy settings: read and put back as a snapshot, and
// switched to what a proxy mode needs.
class DesktopProxySettings : public ProxySettingsSnapshot {
 public:
  // A manual proxy for the web at `host` `port`. Each answers true when the
  // settings were changed, and logs a failure.
  virtual QCoro::Task<bool> useProxy(QString host, int port) = 0;
  // The PAC file at `url`.
  virtual QCoro::Task<bool> usePac(QString url) = 0;
  // No proxy.
  virtual QCoro::Task<bool> switchOff() = 0;
};
