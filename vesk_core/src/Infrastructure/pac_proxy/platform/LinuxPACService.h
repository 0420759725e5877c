#pragma once

#include <memory>

#include "Infrastructure/system_proxy/ProxySettingsBackup.h"
#include "Infrastructure/system_proxy/platform/LinuxProxySettings.h"
#include "domain/interfaces/IPACService.h"

// The PAC address in a Linux desktop's settings: GNOME's mode "auto" with
// the address as autoconfig-url, and on KDE Plasma Plasma's PAC setting too.
class LinuxPACService : public IPACService {
 public:
  // `backup` records the same `settings`.
  LinuxPACService(std::shared_ptr<LinuxProxySettings> settings,
                  std::shared_ptr<ProxySettingsBackup> backup);

  QCoro::Task<bool> setPACProxy(QString url) override;
  // Puts back the user's recorded settings, or switches the proxy off.
  QCoro::Task<bool> removePACProxy() override;

 private:
  std::shared_ptr<LinuxProxySettings> settings_;
  std::shared_ptr<ProxySettingsBackup> backup_;
};
