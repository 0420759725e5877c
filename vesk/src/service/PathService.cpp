#include "service/PathService.h"

#include <qcoro/qcoroprocess.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <stdexcept>

namespace {

const QString kFolder = QStringLiteral("Velkor");

}  // namespace

PathService::PathService(QString projectDirectory, QChar separator, QString opener)
    : projectDirectory_(std::move(projectDirectory)),
      separator_(separator),
      opener_(std::move(opener)) {}

QString PathService::defaultProjectDirectory(OsKind os) {
  const QString base = os == OsKind::macos
                           ? QDir::homePath() + QStringLiteral("/Library")
                           : QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return QDir(base).filePath(kFolder);
}

QString PathService::openerOf(OsKind os) {
  switch (os) {
    case OsKind::macos:
      return QStringLiteral("open");
    case OsKind::windows:
      return QStringLiteral("explorer");
    case OsKind::linux:
      return QStringLiteral("xdg-open");
    case OsKind::other:
      break;
  }
  return {};
}

QString PathService::getProjectPath() {
  QDir().mkpath(projectDirectory_);
  return projectDirectory_;
}

QString PathService::inProject(const QString &name) {
  return getProjectPath() + separator_ + name;
}

QString PathService::inCertificates(const QString &name) {
  const QString certificates = inProject(QStringLiteral("certificates"));
  QDir().mkpath(certificates);
  return certificates + separator_ + name;
}

QString PathService::getUserConfigPath() {
  return inProject(QStringLiteral("user_config.yaml"));
}
QString PathService::getConfigPath() {
  return inProject(QStringLiteral("config.yaml"));
}
QString PathService::getScriptDirectoryPath() {
  return inProject(QStringLiteral("scripts"));
}
QString PathService::getMitmPortPath() {
  return inProject(QStringLiteral("mitm_port"));
}
QString PathService::getCACertPath() {
  return inCertificates(QStringLiteral("root_crt.crt"));
}
QString PathService::getCACertKeyPath() {
  return inCertificates(QStringLiteral("root.key"));
}
QString PathService::getCertificatePath() {
  return inCertificates(QStringLiteral("server_crt.crt"));
}
QString PathService::getCertificateKeyPath() {
  return inCertificates(QStringLiteral("server.key"));
}

QCoro::Task<bool> PathService::openDirectory(QString path) {
  if (!QFileInfo(path).isDir()) {
    throw std::runtime_error((path + QStringLiteral("  不是一个有效的目录")).toStdString());
  }
  if (opener_.isEmpty()) throw std::runtime_error(QStringLiteral("不支持的平台").toStdString());
  QProcess process;
  process.start(opener_, {path});
  co_await qCoro(process).waitForFinished(-1);
  co_return process.exitStatus() == QProcess::NormalExit &&process.exitCode() == 0;
}
