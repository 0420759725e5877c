#include "utils/StatisticsUtil.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "utils/SpUtil.h"

StatisticsUtil::StatisticsUtil(Sender send, QUrl vendorApi, QString version, OsKind os,
                               SpUtil &preferences)
    : send_(std::move(send)),
      vendorApi_(std::move(vendorApi)),
      version_(std::move(version)),
      os_(os),
      preferences_(preferences) {}

void StatisticsUtil::clickStart() {
  report(QStringLiteral("/stat/click_start"));
}

void StatisticsUtil::startError() {
  report(QStringLiteral("/stat/start_error"));
}

void StatisticsUtil::serverError() {
  report(QStringLiteral("/stat/server_error"));
}

void StatisticsUtil::verifyError() {
  report(QStringLiteral("/stat/verify_error"));
}

void StatisticsUtil::unknownError() {
  report(QStringLiteral("/stat/unknown_error"));
}

void StatisticsUtil::installedQuantity() {
  const QString key = QStringLiteral("installed");
  if (preferences_.getString(key) == QLatin1String("1")) return;
  // Written first: a report lost now is never sent again.
  preferences_.putString(key, QStringLiteral("1"));
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("system"), systemName(os_));
  report(QStringLiteral("/stat/installed_quantity"), query);
}

void StatisticsUtil::installedVersion() {
  const QString key = QStringLiteral("version");
  if (preferences_.getString(key) == version_) return;
  preferences_.putString(key, version_);
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("version"), version_);
  query.addQueryItem(QStringLiteral("system"), systemName(os_));
  report(QStringLiteral("/stat/installed_version"), query);
}

QString StatisticsUtil::systemName(OsKind os) {
  switch (os) {
    case OsKind::windows:
      return QStringLiteral("Windows");
    case OsKind::macos:
      return QStringLiteral("MacOS");
    default:
      return QStringLiteral("SteamDeck");
  }
}

void StatisticsUtil::report(const QString &path, const QUrlQuery &query) {
  if (vendorApi_.isEmpty()) return;
  QUrl url = vendorApi_;
  QString base = url.path();
  if (base.endsWith(QLatin1Char('/'))) base.chop(1);
  url.setPath(base + path);
  if (!query.isEmpty()) url.setQuery(query);
  send_(url);
}

StatisticsUtil::Sender StatisticsUtil::httpSender(std::shared_ptr<QNetworkAccessManager> network) {
  return [network](const QUrl &url) {
    QNetworkRequest request(url);
    request.setTransferTimeout(kTimeoutMs);
    QNetworkReply *reply = network->get(request);
    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
  };
}
