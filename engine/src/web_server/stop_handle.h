#pragma once

#include <mutex>
#include <optional>

#include "platform/http/server_handle.h"

namespace vesk::web_server {

// The handle of the most recently started server, behind a mutex, so that
// stop_server can reach it from any thread while run_server blocks.
class StopHandle {
 public:
  // Stores the handle of a newly started server, replacing any earlier one.
  void register_handle(http::ServerHandle handle);

  // Asks the registered server to stop gracefully and returns at once; false
  // when none was ever registered. The handle stays registered.
  bool stop_gracefully();

 private:
  std::mutex mutex_;
  std::optional<http::ServerHandle> handle_;
};

}  // namespace vesk::web_server
