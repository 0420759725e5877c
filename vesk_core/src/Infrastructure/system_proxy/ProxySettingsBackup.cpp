#include "Infrastructure/system_proxy/ProxySettingsBackup.h"

#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>

#include "Infrastructure/utils/ServiceLog.h"

ProxySettingsBackup::ProxySettingsBackup(QString filePath,
                                         std::shared_ptr<ProxySettingsSnapshot> snapshot)
    : filePath_(std::move(filePath)), snapshot_(std::move(snapshot)) {}

QCoro::Task<> ProxySettingsBackup::recordOnce() {
  if (QFile::exists(filePath_)) co_return;
  QString problem;
  try {
    const QJsonObject settings = co_await snapshot_->read();
    QSaveFile file(filePath_);
    if (file.open(QIODevice::WriteOnly)) {
      file.write(QJsonDocument(settings).toJson());
      if (file.commit()) co_return;
    }
    problem = QStringLiteral("cannot write %1: %2").arg(filePath_, file.errorString());
  } catch (const std::exception &error) {
    problem = QString::fromStdString(error.what());
  }
  ServiceLog::write(
      QStringLiteral("the proxy settings could not be recorded before the change, so switching "
                     "off will not restore them: ") +
      problem);
}

QCoro::Task<std::optional<bool>> ProxySettingsBackup::restore() {
  QFile file(filePath_);
  if (!file.exists()) co_return std::nullopt;
  QJsonParseError parseError;
  const QJsonDocument document = QJsonDocument::fromJson(
      file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray(), &parseError);
  file.close();
  if (!document.isObject()) {
    ServiceLog::write(QStringLiteral("%1 holds no recorded proxy settings (%2); it is removed")
                          .arg(filePath_, parseError.errorString()));
    QFile::remove(filePath_);
    co_return std::nullopt;
  }
  bool restored = false;
  try {
    restored = co_await snapshot_->restore(document.object());
  } catch (const std::exception &error) {
    ServiceLog::write(QStringLiteral("restoring the recorded proxy settings failed: ") +
                      QString::fromStdString(error.what()));
  }
  if (restored) QFile::remove(filePath_);
  co_return restored;
}
