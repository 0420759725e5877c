#pragma once

#include <QStringList>
#include <memory>

#include "Infrastructure/system_proxy/DesktopProxySettings.h"
#include "domain/interfaces/IShellRunner.h"

// KDE Plasma's proxy settings: the "Proxy Settings" group of kioslaverc,
// written with kwriteconfig and read with kreadconfig of KDE Frameworks 6
// or 5. After each change the running applications are told over D-Bus to
// read them again; without a session bus the change still counts.
class KioProxySettings : public DesktopProxySettings {
 public:
  // `frameworks`: the major version of the tools to run, 6 or 5.
  KioProxySettings(std::shared_ptr<IShellRunner> runner, int frameworks);

  // 6 when kwriteconfig6 is on the search path, else 5.
  static int installedFrameworks();

  // A manual proxy for http and https, in KDE's form "http://host port",
  // with the user's exceptions plus loopback going direct.
  QCoro::Task<bool> useProxy(QString host, int port) override;
  // ProxyType 2 with the Proxy Config Script.
  QCoro::Task<bool> usePac(QString url) override;
  // ProxyType 0.
  QCoro::Task<bool> switchOff() override;

  // {key: value, or null when the key is not set} for every key changed
  // here.
  QCoro::Task<QJsonObject> read() override;
  // Writes the recorded values back and deletes the keys that were not
  // set; a key the record does not hold is left alone.
  QCoro::Task<bool> restore(QJsonObject settings) override;

 private:
  ShellCommand write(const QString &key, const QString &value) const;
  ShellCommand remove(const QString &key) const;
  ShellCommand readKey(const QString &key) const;
  // Runs the writes, then tells running applications; logs a failure as
  // `what`.
  QCoro::Task<bool> apply(QList<ShellCommand> writes, QString what);

  std::shared_ptr<IShellRunner> runner_;
  QString writeTool_;
  QString readTool_;
};
