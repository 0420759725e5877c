#pragma once

#include <memory>

#include "domain/interfaces/ICertificateService.h"
#include "domain/interfaces/IShellRunner.h"

// macOS: the root goes into the System keychain from a Terminal window in
// which the user types the administrator password; `security` verifies.
class CertificateMacImpl : public ICertificateService {
 public:
  explicit CertificateMacImpl(std::shared_ptr<IShellRunner> runner);

  // True when the Terminal window was opened; the installation completes
  // there later.
  QCoro::Task<bool> trustRootCertificate(QString file) override;
  QCoro::Task<bool> verifyCertificate(QString file) override;
  // The System keychain needs the administrator password: with
  // `userStoresOnly` nothing changes.
  QCoro::Task<QList<TrustStoreOutcome>> trustInEveryStore(QString file,
                                                          bool userStoresOnly) override;
  // Opens a Terminal window that deletes the root by its SHA-1 thumbprint.
  QCoro::Task<QList<TrustStoreOutcome>> removeFromEveryStore(QString file) override;

 private:
  // Runs `command` in a Terminal window, where the user types the password.
  QCoro::Task<bool> runInTerminal(QString command);

  std::shared_ptr<IShellRunner> runner_;
};
