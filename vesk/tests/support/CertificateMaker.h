#pragma once

#include <memory>

#include "Infrastructure/cert/CertificateServiceProxy.h"
#include "engine/EngineClient.h"
#include "usecase/CertificateUseCase.h"

// A certificate use case for tests that only make certificates: the real
// engine, no trust service, no configuration lookup.
inline std::shared_ptr<CertificateUseCase> certificateMaker(std::shared_ptr<IPathService> paths) {
  return std::make_shared<CertificateUseCase>(std::move(paths), EngineClient::instance(),
                                              std::make_shared<CertificateServiceProxy>(nullptr),
                                              currentOs(),
                                              CertificateUseCase::ConfigUseCaseLookup());
}
