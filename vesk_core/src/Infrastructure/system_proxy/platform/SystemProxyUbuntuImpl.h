#pragma once

#include <memory>

#include "Infrastructure/system_proxy/ProxySettingsBackup.h"
#include "Infrastructure/system_proxy/platform/LinuxProxySettings.h"
#include "domain/interfaces/ISystemProxyService.h"

// The system proxy of a Linux desktop: a manual proxy in GNOME's settings,
// and on KDE Plasma in Plasma's too.
class SystemProxyUbuntuImpl : public ISystemProxyService {
 public:
  // `backup` records the same `settings`.
  SystemProxyUbuntuImpl(std::shared_ptr<LinuxProxySettings> settings,
                        std::shared_ptr<ProxySettingsBackup> backup);

  QCoro::Task<bool> setSystemProxy(QString host, int port) override;
  // Puts back the user's recorded settings, or switches the proxy off.
  QCoro::Task<bool> removeSystemProxy() override;

 private:
  std::shared_ptr<LinuxProxySettings> settings_;
  std::shared_ptr<ProxySettingsBackup> backup_;
};
