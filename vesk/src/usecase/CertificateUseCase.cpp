#include "usecase/CertificateUseCase.h"

#include <QFileInfo>

#include "engine/EngineClient.h"
#include "service/IPathService.h"

CertificateUseCase::CertificateUseCase(std::shared_ptr<IPathService> paths, EngineClient &engine)
    : paths_(std::move(paths)), engine_(engine) {}

QCoro::Task<> CertificateUseCase::generateCert(QStringList dns, QString certKey, QString path) {
  const QString caPath = paths_->getCACertPath();
  const QString caKeyPath = paths_->getCACertKeyPath();
  if (QFileInfo(caPath).size() == 0 || QFileInfo(caKeyPath).size() == 0) {
    co_await engine_.generateCaFile(caPath, caKeyPath);
  }
  co_await engine_.generateServerFile(path, certKey, dns, caPath, caKeyPath);
}
