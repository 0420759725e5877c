#pragma once

#include <memory>

#include "Infrastructure/system_proxy/ProxySettingsSnapshot.h"
#include "domain/interfaces/IShellRunner.h"

// GNOME's proxy settings (org.gnome.system.proxy and its http, https, ftp
// and socks schemas) through gsettings: the mode, the PAC address, the
// exceptions and each proxy's host and port. Passwords are never read.
class GnomeProxySettings : public ProxySettingsSnapshot {
 public:
  static const QString kSchema;

  explicit GnomeProxySettings(std::shared_ptr<IShellRunner> runner);

  // {schema: {key: value as gsettings prints it}}.
  QCoro::Task<QJsonObject> read() override;
  // Sets every recorded key, the mode last.
  QCoro::Task<bool> restore(QJsonObject settings) override;

  // gsettings set `schema` `key` `value`.
  static ShellCommand set(const QString &schema, const QString &key, const QString &value);

 private:
  std::shared_ptr<IShellRunner> runner_;
};
