#pragma once

#include <QNetworkAccessManager>
#include <QUrl>
#include <memory>

#include "service/IConfigService.h"

// Fetches from the configuration server over HTTPS with the platform's
// certificate checks. Without a server, the official configuration is the
// one bundled with the application and there is no update feed.
class ConfigService : public IConfigService {
 public:
  // `appcastOs` is the sparkle:os of this platform's releases.
  ConfigService(std::shared_ptr<QNetworkAccessManager> network, QUrl server,
                QString bundledConfigPath, QString appcastOs);

  QCoro::Task<Config> getConfig() override;
  QCoro::Task<QString> downLoadJsContent(QString url) override;
  QCoro::Task<VersionInfo> getVersionInfo() override;

 private:
  QUrl onServer(const QString &path) const;
  // The body of a successful GET and its content type; throws
  // std::runtime_error naming the address and the failure.
  QCoro::Task<std::pair<QByteArray, QString>> fetch(QUrl url);

  std::shared_ptr<QNetworkAccessManager> network_;
  QUrl server_;
  QString bundledConfigPath_;
  QString appcastOs_;
};
