#pragma once

#include <memory>

#include "domain/interfaces/ICertificateService.h"
#include "domain/interfaces/IShellRunner.h"

// Windows: the root goes into the current user's root store; it is trusted
// when that store lists its SHA-1 thumbprint.
class CertificateWinImpl : public ICertificateService {
 public:
  explicit CertificateWinImpl(std::shared_ptr<IShellRunner> runner);

  QCoro::Task<bool> trustRootCertificate(QString file) override;
  // False on any failure.
  QCoro::Task<bool> verifyCertificate(QString file) override;

  // The 40 lower-case hexadecimal digits of the SHA-1 digest of the first
  // certificate in the PEM file `file`; empty when it holds none.
  static QString thumbprint(const QString &file);

 private:
  std::shared_ptr<IShellRunner> runner_;
};
