#pragma once

#include <QStringList>
#include <memory>

#include "Infrastructure/system_proxy/ProxySettingsBackup.h"
#include "domain/interfaces/IPACService.h"
#include "domain/interfaces/IShellRunner.h"

// The PAC address of every macOS network service, through networksetup.
class MacPACService : public IPACService {
 public:
  MacPACService(std::shared_ptr<IShellRunner> runner, std::shared_ptr<ProxySettingsBackup> backup);

  QCoro::Task<bool> setPACProxy(QString url) override;
  // Puts back the user's recorded settings, or switches the PAC address
  // off on the services changed last.
  QCoro::Task<bool> removePACProxy() override;

 private:
  std::shared_ptr<IShellRunner> runner_;
  std::shared_ptr<ProxySettingsBackup> backup_;
  QStringList services_;
};
