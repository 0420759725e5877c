#include "platform/mitm/connection_registry.h"

namespace vesk::mitm {

std::shared_ptr<ConnectionControl> ConnectionRegistry::add(boost::asio::any_io_executor executor) {
  auto control = std::make_shared<ConnectionControl>(std::move(executor));
  std::lock_guard lock(mutex_);
  connections_.insert(control);
  if (stopping_) control->request_stop();
  return control;
}

void ConnectionRegistry::remove(const std::shared_ptr<ConnectionControl> &control) {
  std::lock_guard lock(mutex_);
  connections_.erase(control);
  if (connections_.empty()) emptied_.notify_all();
}

void ConnectionRegistry::request_stop_all() {
  std::lock_guard lock(mutex_);
  stopping_ = true;
  for (const auto &control : connections_) control->request_stop();
}

void ConnectionRegistry::force_close_all() {
  std::lock_guard lock(mutex_);
  for (const auto &control : connections_) control->force_close();
}

bool ConnectionRegistry::wait_until_empty(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return emptied_.wait_for(lock, timeout, [this] { return connections_.empty(); });
}

}  // namespace vesk::mitm
