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
  // The user's root store is the only one, and needs no password.
  QCoro::Task<QList<TrustStoreOutcome>> trustInEveryStore(QString file,
                                                          bool userStoresOnly) override;
  QCoro::Task<QList<TrustStoreOutcome>> removeFromEveryStore(QString file) override;

 private:
  std::shared_ptr<IShellRunner> runner_;
};
