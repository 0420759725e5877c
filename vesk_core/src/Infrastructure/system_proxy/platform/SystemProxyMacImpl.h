#pragma once

#include <QStringList>
#include <memory>

#include "Infrastructure/system_proxy/ProxySettingsBackup.h"
#include "domain/interfaces/IShellRunner.h"
#include "domain/interfaces/ISystemProxyService.h"

// The web and secure web proxy of every macOS network service, through
// networksetup.
class SystemProxyMacImpl : public ISystemProxyService {
 public:
  SystemProxyMacImpl(std::shared_ptr<IShellRunner> runner,
                     std::shared_ptr<ProxySettingsBackup> backup);

  QCoro::Task<bool> setSystemProxy(QString host, int port) override;
  // Puts back the user's recorded settings, or switches both proxies off
  // on the services changed last.
  QCoro::Task<bool> removeSystemProxy() override;

 private:
  std::shared_ptr<IShellRunner> runner_;
  std::shared_ptr<ProxySettingsBackup> backup_;
  QStringList services_;
};
