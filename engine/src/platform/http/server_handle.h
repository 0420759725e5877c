#pragma once

#include <memory>

namespace vesk::http {

class ServerCore;

// A cheap, copyable reference to a running Server that can only ask it to
// stop. It does not keep the server alive: once the server is gone, the
// calls do nothing. Thread-safe.
class ServerHandle {
 public:
  ServerHandle() = default;
  explicit ServerHandle(std::weak_ptr<ServerCore> core) : core_(std::move(core)) {}

  // See Server::stop_gracefully.
  void stop_gracefully() const;
  // See Server::stop_now.
  void stop_now() const;

 private:
  std::weak_ptr<ServerCore> core_;
};

}  // namespace vesk::http
