#pragma once

#include <memory>

#include "Infrastructure/system_proxy/ProxySettingsSnapshot.h"
#include "domain/interfaces/IShellRunner.h"

// The PAC address and the web and secure web proxies of every enabled
// macOS network service, through networksetup.
class MacProxySettings : public ProxySettingsSnapshot {
 public:
  explicit MacProxySettings(std::shared_ptr<IShellRunner> runner);

  // {"services": [{"name", "autoProxyUrl", "autoProxyEnabled",
  // "webProxy": {"enabled", "server", "port"}, "secureWebProxy": {…}}]}.
  // A service whose settings cannot be read is left out; throws ShellError
  // when none can be.
  QCoro::Task<QJsonObject> read() override;
  QCoro::Task<bool> restore(QJsonObject settings) override;

 private:
  QCoro::Task<QJsonObject> readService(QString name);

  std::shared_ptr<IShellRunner> runner_;
};
