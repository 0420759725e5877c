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
