#include "web_server/stop_handle.h"

namespace vesk::web_server {

void StopHandle::register_handle(http::ServerHandle handle) {
  std::lock_guard lock(mutex_);
  handle_ = std::move(handle);
}

bool StopHandle::stop_gracefully() {
  std::lock_guard lock(mutex_);
  if (!handle_) return false;
  handle_->stop_gracefully();
  return true;
}

}  // namespace vesk::web_server
