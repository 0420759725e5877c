#pragma once

#include <QStringList>
#include <memory>

#include "Infrastructure/system_proxy/ProxySettingsBackup.h"
#include "domain/interfaces/IShellRunner.h"
#include "domain/interfaces/ISystemProxyService.h"

// The system proxy in GNOME's settings: a manual proxy for http, https, ftp
// and socks, keeping the user's exceptions.
class SystemProxyUbuntuImpl : public ISystemProxyService {
 public:
  SystemProxyUbuntuImpl(std::shared_ptr<IShellRunner> runner,
                        std::shared_ptr<ProxySettingsBackup> backup);

  QCoro::Task<bool> setSystemProxy(QString host, int port) override;
  // Puts back the user's recorded settings, or switches the proxy off.
  QCoro::Task<bool> removeSystemProxy() override;

  // The exceptions in gsettings' printed list, each keeping its quotes;
  // empty for an empty list in any notation ("[]", "@as []").
  static QStringList parseIgnoreHosts(const QString &printed);

 private:
  std::shared_ptr<IShellRunner> runner_;
  std::shared_ptr<ProxySettingsBackup> backup_;
  QStringList ignoreHosts_;
};
