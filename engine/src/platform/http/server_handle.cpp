#include "platform/http/server_handle.h"

#include "platform/http/server_core.h"

namespace vesk::http {

void ServerHandle::stop_gracefully() const {
  if (std::shared_ptr<ServerCore> core = core_.lock()) core->stop_gracefully();
}

void ServerHandle::stop_now() const {
  if (std::shared_ptr<ServerCore> core = core_.lock())
    core->stop(std::chrono::milliseconds::zero());
}

}  // namespace vesk::http
