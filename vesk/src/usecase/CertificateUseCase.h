#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>
#include <memory>

class EngineClient;
class IPathService;

// The root certificate and the server certificates signed by it.
class CertificateUseCase {
 public:
  CertificateUseCase(std::shared_ptr<IPathService> paths, EngineClient &engine);

  // Has the engine write a server certificate for the host names `dns` to
  // `path` and its key to `certKey`, signed by the root; makes the root
  // first when it is missing or empty. Throws BoundaryError when the engine
  // fails.
  QCoro::Task<> generateCert(QStringList dns, QString certKey, QString path);

 private:
  std::shared_ptr<IPathService> paths_;
  EngineClient &engine_;
};
