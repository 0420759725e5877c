#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "domain/entities/TrustStoreOutcome.h"
#include "domain/enum/CertificateState.h"
#include "domain/enum/OsKind.h"

class ConfigUseCase;
class EngineClient;
class ICertificateService;
class IPathService;

// The root certificate, the server certificates signed by it, and the
// operating system's trust in the root.
class CertificateUseCase {
 public:
  // The configuration use case, looked up when needed: it is built from
  // this use case.
  using ConfigUseCaseLookup = std::function<std::shared_ptr<ConfigUseCase>()>;

  CertificateUseCase(std::shared_ptr<IPathService> paths, EngineClient &engine,
                     std::shared_ptr<ICertificateService> certificates, OsKind os,
                     ConfigUseCaseLookup configUseCase);

  // Has the engine write a server certificate for the host names `dns` to
  // `path` and its key to `certKey`, signed by the root; makes the root
  // first when it is missing or empty. Throws BoundaryError when the engine
  // fails.
  QCoro::Task<> generateCert(QStringList dns, QString certKey, QString path);

  // Whether the operating system trusts the configured root; false (and a
  // log line) on any error.
  QCoro::Task<bool> verifyCertificate();
  // Installs the configured root into the trust store; false without one.
  // Throws when the installation command cannot run.
  QCoro::Task<bool> trustRootCertificate();
  // Makes the root pair when it is missing, then installs the root unless
  // it is trusted already.
  QCoro::Task<CertificateState> ensureCertificateTrust();
  // Installs the configured root (made first when missing) into every
  // trust store, or only into the user's own stores (no administrator
  // password); one outcome per store. Throws when the configuration or the
  // engine fails.
  QCoro::Task<QList<TrustStoreOutcome>> trustInEveryStore(bool userStoresOnly);
  // Removes the configured root from every store that holds it.
  QCoro::Task<QList<TrustStoreOutcome>> removeFromEveryStore();
  // Has the engine write a new root pair, replacing the old one. Throws
  // BoundaryError when the engine fails.
  QCoro::Task<> generateCaCert();
  // Checks the configuration, signing a new server certificate when the
  // configured hosts outgrew it; a toast tells which. Not awaited.
  void generatorServerCert();
  // Opens the folder that holds the configured root.
  QCoro::Task<> openCertDirectory();

 private:
  // The configured root's path; nothing (and "证书未配置" in the log)
  // when the configuration names none.
  QCoro::Task<std::optional<QString>> rootFile();

  std::shared_ptr<IPathService> paths_;
  EngineClient &engine_;
  std::shared_ptr<ICertificateService> certificates_;
  OsKind os_;
  ConfigUseCaseLookup configUseCase_;
};
