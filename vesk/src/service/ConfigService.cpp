#include "service/ConfigService.h"

#include <qcoro/qcoronetworkreply.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QStringDecoder>
#include <stdexcept>

#include "model/JsonFields.h"
#include "service/AppcastParser.h"
#include "utils/Log.h"

namespace {

// The charset parameter of a content type, e.g. "text/xml; charset=utf-8".
QString charsetOf(const QString &contentType) {
  for (const QString &parameter : contentType.split(QLatin1Char(';'))) {
    const QString trimmed = parameter.trimmed();
    if (trimmed.startsWith(QLatin1String("charset="), Qt::CaseInsensitive)) {
      QString charset = trimmed.mid(8).trimmed();
      if (charset.startsWith(QLatin1Char('"'))) charset = charset.mid(1).chopped(1);
      return charset;
    }
  }
  return {};
}

QString decodeText(const QByteArray &body, const QString &contentType) {
  const QString charset = charsetOf(contentType);
  if (charset.isEmpty()) return QString::fromLatin1(body);
  QStringDecoder decoder(charset.toLatin1().constData());
  if (!decoder.isValid()) {
    throw std::runtime_error(
        ("the update feed uses an unknown character set " + charset).toStdString());
  }
  return decoder.decode(body);
}

}  // namespace

ConfigService::ConfigService(std::shared_ptr<QNetworkAccessManager> network, QUrl server,
                             QString bundledConfigPath, QString appcastOs)
    : network_(std::move(network)),
      server_(std::move(server)),
      bundledConfigPath_(std::move(bundledConfigPath)),
      appcastOs_(std::move(appcastOs)) {}

QUrl ConfigService::onServer(const QString &path) const {
  QUrl url = server_;
  QString base = url.path();
  while (base.endsWith(QLatin1Char('/'))) base.chop(1);
  url.setPath(base + path);
  return url;
}

QCoro::Task<std::pair<QByteArray, QString>> ConfigService::fetch(QUrl url) {
  QNetworkRequest request(url);
  std::unique_ptr<QNetworkReply> reply(co_await network_->get(request));
  if (reply->error() != QNetworkReply::NoError) {
    throw std::runtime_error(QStringLiteral("GET %1 failed: %2")
                                 .arg(url.toDisplayString(), reply->errorString())
                                 .toStdString());
  }
  co_return std::pair{reply->readAll(),
                      reply->header(QNetworkRequest::ContentTypeHeader).toString()};
}

QCoro::Task<Config> ConfigService::getConfig() {
  QByteArray body;
  QString source;
  if (server_.isEmpty()) {
    source = bundledConfigPath_;
    QFile bundled(bundledConfigPath_);
    if (!bundled.open(QIODevice::ReadOnly)) {
      throw OfficialConfigError(QStringLiteral("cannot read the bundled configuration %1: %2")
                                    .arg(source, bundled.errorString()));
    }
    body = bundled.readAll();
  } else {
    const QUrl url = onServer(QStringLiteral("/config/data.json"));
    source = url.toDisplayString();
    try {
      body = (co_await fetch(url)).first;
    } catch (const std::exception &error) {
      throw OfficialConfigError(QString::fromStdString(error.what()));
    }
  }
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(body, &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) {
    throw OfficialConfigError(QStringLiteral("%1 is not a JSON object: %2")
                                  .arg(source, error.error != QJsonParseError::NoError
                                                   ? error.errorString()
                                                   : QStringLiteral("found another JSON value")));
  }
  Config config;
  try {
    config = Config::fromJson(document.object());
  } catch (const ConfigFormatError &format) {
    throw OfficialConfigError(source + QStringLiteral(": ") +
                              QString::fromStdString(format.what()));
  }
  co_return config;
}

QCoro::Task<QString> ConfigService::downLoadJsContent(QString url) {
  try {
    const QUrl address(url, QUrl::StrictMode);
    if (!address.isValid() || address.scheme().isEmpty() || address.host().isEmpty()) {
      throw std::runtime_error(("not a valid address: " + url).toStdString());
    }
    co_return QString::fromUtf8((co_await fetch(address)).first);
  } catch (const std::exception &error) {
    printD(QStringLiteral("读取js文件内容报错") + QString::fromStdString(error.what()));
  }
  co_return QString();
}

QCoro::Task<VersionInfo> ConfigService::getVersionInfo() {
  if (server_.isEmpty()) co_return VersionInfo{};
  const auto [feed, contentType] = co_await fetch(onServer(QStringLiteral("/appcast.xml")));
  const auto release = AppcastParser::newestRelease(decodeText(feed, contentType), appcastOs_);
  if (!release) co_return VersionInfo{};
  const QUrl notesUrl(release->releaseNotesLink);
  const QString notes = AppcastParser::releaseNotes((co_await fetch(notesUrl)).first);
  co_return VersionInfo{release->version, release->url, notes};
}
