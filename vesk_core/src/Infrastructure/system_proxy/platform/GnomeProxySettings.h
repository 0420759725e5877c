#pragma once

#include <QStringList>
#include <memory>

#include "Infrastructure/system_proxy/DesktopProxySettings.h"
#include "domain/interfaces/IShellRunner.h"

// GNOME's proxy settings (org.gnome.system.proxy and its http, https, ftp
// and socks schemas) through gsettings: the mode, the PAC address, the
// exceptions and each proxy's host and port. Passwords are never read.
class GnomeProxySettings : public DesktopProxySettings {
 public:
  static const QString kSchema;

  explicit GnomeProxySettings(std::shared_ptr<IShellRunner> runner);

  // {schema: {key: value as gsettings prints it}}.
  QCoro::Task<QJsonObject> read() override;
  // Sets every recorded key, the mode last.
  QCoro::Task<bool> restore(QJsonObject settings) override;

  // A manual proxy for http, https, ftp and socks. The exceptions are the
  // user's, read when the mode is "none" or "manual" and remembered for a
  // later call in another mode.
  QCoro::Task<bool> useProxy(QString host, int port) override;
  // Mode "auto" with autoconfig-url.
  QCoro::Task<bool> usePac(QString url) override;
  // Mode "none".
  QCoro::Task<bool> switchOff() override;

 private:
  // gsettings set `schema` `key` `value`.
  static ShellCommand set(const QString &schema, const QString &key, const QString &value);

  std::shared_ptr<IShellRunner> runner_;
  QStringList ignoreHosts_;
};
