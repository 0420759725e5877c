#pragma once

#include <memory>

#include "Infrastructure/system_proxy/ProxySettingsBackup.h"
#include "domain/interfaces/IPACService.h"
#include "domain/interfaces/IShellRunner.h"

// The PAC address in GNOME's settings: mode "auto" with the address as
// autoconfig-url.
class LinuxPACService : public IPACService {
 public:
  LinuxPACService(std::shared_ptr<IShellRunner> runner,
                  std::shared_ptr<ProxySettingsBackup> backup);

  QCoro::Task<bool> setPACProxy(QString url) override;
  // Puts back the user's recorded settings, or switches the proxy off.
  QCoro::Task<bool> removePACProxy() override;

 private:
  std::shared_ptr<IShellRunner> runner_;
  std::shared_ptr<ProxySettingsBackup> backup_;
};
