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

 private:
  std::shared_ptr<IShellRunner> runner_;
};
