#pragma once

#include <functional>
#include <memory>

#include "Infrastructure/system_proxy/DesktopProxySettings.h"
#include "Infrastructure/system_proxy/platform/GnomeProxySettings.h"
#include "Infrastructure/system_proxy/platform/KioProxySettings.h"
#include "domain/enum/DesktopKind.h"

// The proxy settings of a Linux desktop: GNOME's, which most applications
// read, and on KDE Plasma also Plasma's own. On Plasma the answers are
// Plasma's; GNOME's settings are changed too, for the applications that read
// only those, and a failure there is logged. A record holds GNOME's settings
// as GnomeProxySettings reads them and Plasma's under kKdeKey.
class LinuxProxySettings : public DesktopProxySettings {
 public:
  static const QString kKdeKey;

  // `kdeFrameworks`: the version of the KDE configuration tools, 6 or 5.
  LinuxProxySettings(std::shared_ptr<IShellRunner> runner, DesktopKind desktop, int kdeFrameworks);

  // Off Plasma, GNOME's settings; throws when they cannot be read. On
  // Plasma, Plasma's and, when they can be read, GNOME's; throws when
  // Plasma's cannot be read.
  QCoro::Task<QJsonObject> read() override;
  // Puts back what the record holds, Plasma's settings on any desktop: a
  // record made on Plasma is put back also from a session without it.
  QCoro::Task<bool> restore(QJsonObject settings) override;

  QCoro::Task<bool> useProxy(QString host, int port) override;
  QCoro::Task<bool> usePac(QString url) override;
  QCoro::Task<bool> switchOff() override;

 private:
  using Change = std::function<QCoro::Task<bool>(DesktopProxySettings &)>;

  // Makes the change in Plasma's settings, then in GNOME's, and gives
  // Plasma's answer; off Plasma makes it in GNOME's alone.
  QCoro::Task<bool> changeEach(Change change);

  GnomeProxySettings gnome_;
  KioProxySettings kde_;
  DesktopKind desktop_;
};
