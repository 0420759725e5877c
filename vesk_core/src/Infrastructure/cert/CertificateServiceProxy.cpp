#include "Infrastructure/cert/CertificateServiceProxy.h"

CertificateServiceProxy::CertificateServiceProxy(std::unique_ptr<ICertificateService> platform)
    : platform_(std::move(platform)) {}

QCoro::Task<bool> CertificateServiceProxy::trustRootCertificate(QString file) {
  if (!platform_) co_return false;
  co_return co_await platform_->trustRootCertificate(std::move(file));
}

QCoro::Task<bool> CertificateServiceProxy::verifyCertificate(QString file) {
  if (!platform_) co_return false;
  co_return co_await platform_->verifyCertificate(std::move(file));
}

namespace {

QList<TrustStoreOutcome> unsupported() {
  return {TrustStoreOutcome{QStringLiteral("trust store"), false,
                            QStringLiteral("this platform has none that Velkor can change")}};
}

}  // namespace

QCoro::Task<QList<TrustStoreOutcome>> CertificateServiceProxy::trustInEveryStore(
    QString file, bool userStoresOnly) {
  if (!platform_) co_return unsupported();
  co_return co_await platform_->trustInEveryStore(std::move(file), userStoresOnly);
}

QCoro::Task<QList<TrustStoreOutcome>> CertificateServiceProxy::removeFromEveryStore(QString file) {
  if (!platform_) co_return unsupported();
  co_return co_await platform_->removeFromEveryStore(std::move(file));
}
