#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QUrl>
#include <stdexcept>

#include "domain/enum/DesktopKind.h"

// A setting with a value the application cannot use.
class SettingsError : public std::runtime_error {
 public:
  explicit SettingsError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// The application's settings, read once at start: compiled-in defaults,
// then "settings.json" in the project directory, then VELKOR_* environment
// variables, the strongest.
struct Settings {
  // VELKOR_PROJECT_DIR: where the application keeps its files.
  QString projectDirectory;
  // VELKOR_CONFIG_SERVER ("configServer"): the https:// base address of the
  // configuration and update server; empty reads the bundled configuration.
  QUrl configServer;
  // VELKOR_LOCAL_SERVICE_HOST ("localServiceHost"): the host name under
  // which browsers reach the local web service's own pages. The engine reads
  // the same variable.
  QString localServiceHost;
  // VELKOR_VENDOR_API ("vendorApi"): the https:// base address of the usage
  // events; empty sends none.
  QUrl vendorApi;
  // VELKOR_WEBSITE ("website"): the https:// address of the vendor's
  // website, without a trailing "/"; its help page is "<website>/help".
  // Empty opens nothing.
  QString website;
  // VELKOR_HOSTS_FILE ("hostsFile"): the hosts file the hosts mode edits;
  // by default the system's (empty on a platform without one).
  QString hostsFile;
  // VELKOR_DYNAMIC_PORTS ("dynamicPorts"): every mode, hosts mode included,
  // runs the web service on two free ports instead of 80 and 443.
  bool dynamicPorts = false;
  // XDG_CURRENT_DESKTOP: the desktop whose proxy settings the PAC and
  // system-proxy modes change on Linux.
  DesktopKind desktop = DesktopKind::other;

  static constexpr const char *kDefaultLocalServiceHost = "velkor.test";
  static constexpr const char *kFileName = "settings.json";

  // Throws SettingsError naming the setting (and the file) and saying what
  // is expected.
  static Settings load(const QProcessEnvironment &environment,
                       const QString &defaultProjectDirectory);

  // Hands the values that the engine reads to it, through this process's
  // environment; call before the engine starts.
  void shareWithEngine() const;
};
