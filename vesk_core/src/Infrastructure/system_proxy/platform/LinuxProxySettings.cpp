#include "Infrastructure/system_proxy/platform/LinuxProxySettings.h"

#include "Infrastructure/utils/ServiceLog.h"
#include "domain/entities/ShellError.h"

const QString LinuxProxySettings::kKdeKey = QStringLiteral("kioslaverc");

LinuxProxySettings::LinuxProxySettings(std::shared_ptr<IShellRunner> runner, DesktopKind desktop,
                                       int kdeFrameworks)
    : gnome_(runner), kde_(runner, kdeFrameworks), desktop_(desktop) {}

QCoro::Task<QJsonObject> LinuxProxySettings::read() {
  if (desktop_ != DesktopKind::kde) co_return co_await gnome_.read();
  const QJsonObject kde = co_await kde_.read();
  QJsonObject settings;
  try {
    settings = co_await gnome_.read();
  } catch (const ShellError &error) {
    ServiceLog::write(
        QStringLiteral("GNOME's proxy settings are not recorded, so switching off leaves them as "
                       "the application set them: ") +
        QString::fromStdString(error.what()));
  }
  settings.insert(kKdeKey, kde);
  co_return settings;
}

QCoro::Task<bool> LinuxProxySettings::restore(QJsonObject settings) {
  bool restored = true;
  if (settings.contains(kKdeKey)) {
    const QJsonObject kde = settings.take(kKdeKey).toObject();
    restored = co_await kde_.restore(kde);
  }
  // GNOME's are put back also when Plasma's could not be.
  if (!co_await gnome_.restore(settings)) restored = false;
  co_return restored;
}

QCoro::Task<bool> LinuxProxySettings::changeEach(Change change) {
  if (desktop_ != DesktopKind::kde) co_return co_await change(gnome_);
  const bool changed = co_await change(kde_);
  co_await change(gnome_);
  co_return changed;
}

// Each change is named before it is awaited: g++ 12 destroys a temporary
// inside a co_await expression twice.
QCoro::Task<bool> LinuxProxySettings::useProxy(QString host, int port) {
  const Change change = [host, port](DesktopProxySettings &settings) {
    return settings.useProxy(host, port);
  };
  co_return co_await changeEach(change);
}

QCoro::Task<bool> LinuxProxySettings::usePac(QString url) {
  const Change change = [url](DesktopProxySettings &settings) { return settings.usePac(url); };
  co_return co_await changeEach(change);
}

QCoro::Task<bool> LinuxProxySettings::switchOff() {
  const Change change = [](DesktopProxySettings &settings) { return settings.switchOff(); };
  co_return co_await changeEach(change);
}
