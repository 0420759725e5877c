#include "composition/vesk_core.h"

#include <cstdio>

#include "core/logger.h"

namespace vesk::core {

VeskCore::VeskCore()
    : web_service_(std::make_shared<web_server::VESKWebService>()),
      certificate_manager_(std::make_shared<certificate::VESKCertificateManager>()),
      mitm_service_(std::make_shared<web_server::VESKMITMService>()) {}

VeskCore::~VeskCore() {
  engine_log().info("VESKCore drop");
}

CoreSlot &CoreSlot::instance() {
  static CoreSlot *slot = new CoreSlot;  // lives until the process ends
  return *slot;
}

void CoreSlot::store(std::unique_ptr<VeskCore> core) {
  std::unique_lock lock(mutex_);
  core_ = std::move(core);
}

std::unique_ptr<VeskCore> build_core() {
  if (auto error = install_logger()) {
    engine_log().flush();  // the records before it come first
    std::fprintf(stderr, "Error initializing logger: %s\n", error->c_str());
    std::fflush(stderr);
  }
  return std::make_unique<VeskCore>();
}

}  // namespace vesk::core
