#pragma once

#include <memory>

#include "Infrastructure/system_proxy/ProxySettingsBackup.h"
#include "domain/interfaces/IPACService.h"
#include "domain/interfaces/IShellRunner.h"

// The PAC address in the current user's Windows Internet Settings
// (AutoConfigURL).
class WinPACService : public IPACService {
 public:
  WinPACService(std::shared_ptr<IShellRunner> runner, std::shared_ptr<ProxySettingsBackup> backup);

  QCoro::Task<bool> setPACProxy(QString url) override;
  // Puts back the user's recorded settings, or writes an empty address.
  QCoro::Task<bool> removePACProxy() override;

 private:
  QCoro::Task<bool> writeAddress(QString url);

  std::shared_ptr<IShellRunner> runner_;
  std::shared_ptr<ProxySettingsBackup> backup_;
};
