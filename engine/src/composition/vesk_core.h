#pragma once

#include <memory>
#include <shared_mutex>

#include "certificate/certificate_manager.h"
#include "core/fair_shared_mutex.h"
#include "proxy_service/vesk_mitm_service.h"
#include "web_server/vesk_web_service.h"

namespace vesk::core {

// The engine core: the three long-lived services.
class VeskCore {
 public:
  VeskCore();
  ~VeskCore();
  VeskCore(const VeskCore &) = delete;
  VeskCore &operator=(const VeskCore &) = delete;

  web_server::VESKWebService &web_service() const { return *web_service_; }
  const certificate::VESKCertificateManager &certificate_manager() const {
    return *certificate_manager_;
  }
  web_server::VESKMITMService &mitm_service() const { return *mitm_service_; }

 private:
  std::shared_ptr<web_server::VESKWebService> web_service_;
  std::shared_ptr<certificate::VESKCertificateManager> certificate_manager_;
  std::shared_ptr<web_server::VESKMITMService> mitm_service_;
};

// The process-wide slot of the core, behind a fair reader/writer lock: every
// operation that uses the core reads it for its whole run; storing a new core
// waits for them all, and keeps new readers out meanwhile.
class CoreSlot {
 public:
  class Reader {
   public:
    explicit Reader(CoreSlot &slot) : slot_(slot), lock_(slot.mutex_) {}
    // Null while no core has been initialised.
    VeskCore *core() const { return slot_.core_.get(); }

   private:
    CoreSlot &slot_;
    std::shared_lock<FairSharedMutex> lock_;
  };

  static CoreSlot &instance();

  Reader read() { return Reader(*this); }
  // Drops the previous core, if any, and stores `core`, under the write lock.
  void store(std::unique_ptr<VeskCore> core);

 private:
  FairSharedMutex mutex_;
  std::unique_ptr<VeskCore> core_;
};

// Builds a new core: installs the logger (reporting on stderr when it was
// installed before), then creates the services.
std::unique_ptr<VeskCore> build_core();

}  // namespace vesk::core
