#pragma once

#include <memory>

#include "Infrastructure/system_proxy/ProxySettingsBackup.h"
#include "domain/interfaces/IShellRunner.h"
#include "domain/interfaces/ISystemProxyService.h"

// The proxy in the current user's Windows Internet Settings (ProxyEnable,
// ProxyServer, ProxyOverride).
class SystemProxyWindowsImpl : public ISystemProxyService {
 public:
  // Loopback and every private IPv4 range.
  static const QString kProxyOverride;

  SystemProxyWindowsImpl(std::shared_ptr<IShellRunner> runner,
                         std::shared_ptr<ProxySettingsBackup> backup);

  QCoro::Task<bool> setSystemProxy(QString host, int port) override;
  // Puts back the user's recorded settings, or switches the proxy off.
  QCoro::Task<bool> removeSystemProxy() override;

  // Writes the three values; true when reg succeeded.
  QCoro::Task<bool> switchProxy(bool enable, QString host, int port);

 private:
  std::shared_ptr<IShellRunner> runner_;
  std::shared_ptr<ProxySettingsBackup> backup_;
};
