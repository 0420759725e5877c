#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "Infrastructure/utils/Pending.h"
#include "model/OfficialConfig.h"
#include "model/VersionInfo.h"
#include "model/VeskConfig.h"
#include "utils/BackgroundTasks.h"

class CertificateUseCase;
class IConfigService;
class IPathService;

// Builds the one runtime configuration of an acceleration: the official
// configuration, the script files brought in line with it, the local
// service's own entry, and the user's file merged over it; keeps it cached
// and has a new server certificate made when the configured hosts outgrow
// the current one.
class ConfigUseCase {
 public:
  struct CheckCallbacks {
    std::function<void()> onChanged;
    std::function<void()> afterChanged;
    std::function<void()> afterNotChanged;
  };

  static constexpr const char *kLocalServiceForward = "http://127.0.0.1/";

  ConfigUseCase(std::shared_ptr<IConfigService> configService, std::shared_ptr<IPathService> paths,
                std::shared_ptr<CertificateUseCase> certificates, QString localServiceHost,
                QString applicationVersion);

  // The cached configuration, built on the first call after start or after
  // cleanVeskConfig; a call made while a build runs waits for it, so that no
  // caller sees a configuration whose server certificate is still being
  // made. Throws when the official configuration cannot be fetched (nothing
  // stays cached then) or a certificate cannot be made.
  QCoro::Task<VeskConfig> getVeskConfig(std::optional<VeskConfig> userConfig = std::nullopt);
  void cleanVeskConfig() { cached_.reset(); }
  // Rebuilds the configuration and signs a new server certificate when the
  // user's file gained proxies since the configuration was built.
  QCoro::Task<> checkConfig(CheckCallbacks callbacks = {});
  QCoro::Task<bool> userConfigHasChanged();
  // Whether a configured host is missing from the certificate at `certPath`.
  bool officialConfigHasChanged(const VeskConfig &config, const QString &certPath);

  // The user's file; an empty configuration when it cannot be read. A
  // missing file is created with the three empty keys.
  VeskConfig loadUserConfigYaml();
  void updateConfigYaml(const VeskConfig &config);
  void saveDefaultConfig(const VeskConfig &config);

  // The official scripts, each in the scripts directory; files that are not
  // official are deleted, missing or outdated ones downloaded in the
  // background.
  QList<Script> mergeScripts(const QList<ScriptsData> &officialScripts,
                             const QString &scriptDirectory);
  QStringList getJsScript(const QString &directory);
  QCoro::Task<> saveJsFile(QString url, QString directory, QString md5);
  void deleteJsFile(const QString &path);

  void loadUserSettingCache();
  QCoro::Task<> saveUserSettingCache();

  // The newer release, or nothing when this version is current.
  QCoro::Task<std::optional<VersionInfo>> checkUpdate();
  // Whether `remote` is a newer version than `local`.
  static bool compareVersion(const QString &local, const QString &remote);

  // Completes once the background downloads have finished.
  QCoro::Task<> waitForBackgroundWork() { return background_.waitUntilIdle(); }

  const QStringList &disabledScripts() const { return disabledScripts_; }
  // Switches the script at `path` of the cached configuration on or off:
  // the next start passes it or not, and saveUserSettingCache keeps it.
  void setScriptEnabled(const QString &path, bool enabled);
  bool scriptsEnabled() const { return scriptsEnabled_; }
  void setScriptsEnabled(bool enabled) { scriptsEnabled_ = enabled; }
  bool skipCertificateCheck() const { return skipCertificateCheck_; }
  void setSkipCertificateCheck(bool skip) { skipCertificateCheck_ = skip; }

 private:
  QCoro::Task<VeskConfig> build(std::optional<VeskConfig> userConfig);
  QString settingCachePath();
  void writeYaml(const QString &path, const VeskConfig &config);

  std::shared_ptr<IConfigService> configService_;
  std::shared_ptr<IPathService> paths_;
  std::shared_ptr<CertificateUseCase> certificates_;
  QString localServiceHost_;
  QString applicationVersion_;
  std::optional<VeskConfig> cached_;
  bool building_ = false;
  QList<Pending<bool>> buildWaiters_;
  QStringList disabledScripts_;
  bool scriptsEnabled_ = true;
  bool skipCertificateCheck_ = false;
  BackgroundTasks background_;
};
