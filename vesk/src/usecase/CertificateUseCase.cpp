#include "usecase/CertificateUseCase.h"

#include <QDebug>
#include <QFileInfo>

#include "domain/interfaces/ICertificateService.h"
#include "engine/EngineClient.h"
#include "service/IPathService.h"
#include "usecase/ConfigUseCase.h"
#include "utils/Detached.h"
#include "utils/Log.h"
#include "utils/Toast.h"

namespace {

QString flag(bool value) {
  return value ? QStringLiteral("true") : QStringLiteral("false");
}

bool isMissingOrEmpty(const QString &path) {
  return QFileInfo(path).size() == 0;
}

// The coroutines' frames keep the services alive while they run.
QCoro::Task<> openFolder(std::shared_ptr<IPathService> paths, QString folder) {
  co_await paths->openDirectory(folder);
}

QCoro::Task<> checkConfig(std::shared_ptr<ConfigUseCase> config) {
  ConfigUseCase::CheckCallbacks callbacks;
  callbacks.afterChanged = [] { showToast(QStringLiteral("证书已生成。")); };
  callbacks.afterNotChanged = [] { showToast(QStringLiteral("证书已是最新，无需再次生成。")); };
  co_await config->checkConfig(std::move(callbacks));
}

QList<TrustStoreOutcome> withoutARoot() {
  return {TrustStoreOutcome{QStringLiteral("root certificate"), false,
                            QStringLiteral("the configuration names none; set cert.ca in "
                                           "user_config.yaml or remove it to use Velkor's own")}};
}

}  // namespace

CertificateUseCase::CertificateUseCase(std::shared_ptr<IPathService> paths, EngineClient &engine,
                                       std::shared_ptr<ICertificateService> certificates, OsKind os,
                                       ConfigUseCaseLookup configUseCase)
    : paths_(std::move(paths)),
      engine_(engine),
      certificates_(std::move(certificates)),
      os_(os),
      configUseCase_(std::move(configUseCase)) {}

QCoro::Task<> CertificateUseCase::generateCert(QStringList dns, QString certKey, QString path) {
  const QString caPath = paths_->getCACertPath();
  const QString caKeyPath = paths_->getCACertKeyPath();
  if (isMissingOrEmpty(caPath) || isMissingOrEmpty(caKeyPath)) {
    co_await engine_.generateCaFile(caPath, caKeyPath);
  }
  co_await engine_.generateServerFile(path, certKey, dns, caPath, caKeyPath);
}

QCoro::Task<std::optional<QString>> CertificateUseCase::rootFile() {
  const VeskConfig config = co_await configUseCase_()->getVeskConfig();
  if (config.cert && config.cert->ca && config.cert->ca->certPath) {
    co_return *config.cert->ca->certPath;
  }
  printD(QStringLiteral("证书未配置"));
  co_return std::nullopt;
}

QCoro::Task<bool> CertificateUseCase::verifyCertificate() {
  try {
    const std::optional<QString> root = co_await rootFile();
    if (!root) co_return false;
    co_return co_await certificates_->verifyCertificate(*root);
  } catch (const std::exception &error) {
    printD(QStringLiteral("证书验证失败:") + QString::fromStdString(error.what()));
    co_return false;
  }
}

QCoro::Task<bool> CertificateUseCase::trustRootCertificate() {
  const std::optional<QString> root = co_await rootFile();
  if (!root) co_return false;
  co_return co_await certificates_->trustRootCertificate(*root);
}

QCoro::Task<CertificateState> CertificateUseCase::ensureCertificateTrust() {
  if (isMissingOrEmpty(paths_->getCACertPath()) || isMissingOrEmpty(paths_->getCACertKeyPath())) {
    co_await generateCaCert();
  }
  try {
    if (!co_await rootFile()) co_return CertificateState::untrusted;
    const bool installed = co_await verifyCertificate();
    printD(QStringLiteral("证书是否安装:") + flag(installed));
    if (installed) {
      printD(QStringLiteral("证书已经安装"));
      co_return CertificateState::trusted;
    }
    const bool ok = co_await trustRootCertificate();
    printD(QStringLiteral("安装证书:") + flag(ok));
    if (!ok) co_return CertificateState::unknown;
    // Elsewhere the installation is confirmed by a later check (on macOS
    // it goes on in a Terminal window).
    co_return os_ == OsKind::windows ? CertificateState::trusted : CertificateState::untrusted;
  } catch (const std::exception &error) {
    printD(QStringLiteral("ensureCertificateTrust:") + QString::fromStdString(error.what()));
    co_return CertificateState::untrusted;
  }
}

QCoro::Task<QList<TrustStoreOutcome>> CertificateUseCase::trustInEveryStore(bool userStoresOnly) {
  if (isMissingOrEmpty(paths_->getCACertPath()) || isMissingOrEmpty(paths_->getCACertKeyPath())) {
    co_await generateCaCert();
  }
  const std::optional<QString> root = co_await rootFile();
  if (!root) co_return withoutARoot();
  co_return co_await certificates_->trustInEveryStore(*root, userStoresOnly);
}

QCoro::Task<QList<TrustStoreOutcome>> CertificateUseCase::removeFromEveryStore() {
  const std::optional<QString> root = co_await rootFile();
  if (!root) co_return withoutARoot();
  co_return co_await certificates_->removeFromEveryStore(*root);
}

QCoro::Task<> CertificateUseCase::generateCaCert() {
  const QString caPath = paths_->getCACertPath();
  const QString caKeyPath = paths_->getCACertKeyPath();
  qDebug().noquote() << QStringLiteral("----") + caPath;
  qDebug().noquote() << QStringLiteral("----") + caKeyPath;
  co_await engine_.generateCaFile(caPath, caKeyPath);
}

void CertificateUseCase::generatorServerCert() {
  startDetached(checkConfig(configUseCase_()), QStringLiteral("generating the server certificate"));
}

QCoro::Task<> CertificateUseCase::openCertDirectory() {
  const std::optional<QString> root = co_await rootFile();
  if (!root) co_return;
  const QString folder = QFileInfo(*root).absolutePath();
  printD(QStringLiteral("证书路径:") + folder);
  startDetached(openFolder(paths_, folder), QStringLiteral("opening the certificate folder"));
}
