#pragma once

#include <memory>

#include "Infrastructure/system_proxy/ProxySettingsSnapshot.h"
#include "domain/interfaces/IShellRunner.h"

// The current user's Internet Settings in the Windows registry: the PAC
// address (AutoConfigURL) and the proxy (ProxyEnable, ProxyServer,
// ProxyOverride), through reg.
class WindowsProxySettings : public ProxySettingsSnapshot {
 public:
  static const QString kKey;

  explicit WindowsProxySettings(std::shared_ptr<IShellRunner> runner);

  // {value name: {"type", "data"}} for those of the four values present.
  QCoro::Task<QJsonObject> read() override;
  // Writes the recorded values back and deletes those that were absent.
  QCoro::Task<bool> restore(QJsonObject settings) override;

  // reg add on the key: value `name` of `type` holding `data`.
  static ShellCommand add(const QString &name, const QString &type, const QString &data);

 private:
  std::shared_ptr<IShellRunner> runner_;
};
