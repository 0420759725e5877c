#pragma once

#include <atomic>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>
#include <cstddef>

namespace vesk::transport {

// Bounds the browser connections one listener keeps open. Its accept loop
// takes a slot before each accept and waits while none is free, so further
// clients wait in the kernel's listen queue instead of costing descriptors
// and memory; nothing is refused. Slots come back from any thread as
// connections end. Every taken and returned slot is also counted for
// memory_return.
class ConnectionSlots {
 public:
  // `accept_executor`: where take() runs.
  ConnectionSlots(boost::asio::any_io_executor accept_executor, std::size_t limit);

  // On the accept executor: waits until a slot is free and takes it; false
  // (and no slot taken) once close() was called.
  boost::asio::awaitable<bool> take();
  // From any thread: a connection ended.
  void give_back();
  // On the accept executor: the listener closed. A take() waiting for a slot
  // returns false at once instead of waiting for connections that a
  // stopping server may never finish.
  void close();

  std::size_t in_use() const { return in_use_; }
  std::size_t limit() const { return limit_; }

 private:
  boost::asio::any_io_executor executor_;
  std::size_t limit_;
  std::atomic<std::size_t> in_use_{0};
  bool closed_ = false;
  boost::asio::steady_timer freed_;
  // Counts the pause in closing after a burst (see memory_return.h).
  boost::asio::steady_timer burst_quiet_;
};

// Raises this process's soft limit on open descriptors to its hard limit
// (once), and returns how many connections one listener may keep open: a
// quarter of that limit (each browser connection may need an upstream one
// too, and there are several listeners), at most kMaxConnectionsPerListener.
std::size_t connection_limit_per_listener();
inline constexpr std::size_t kMaxConnectionsPerListener = 4096;

}  // namespace vesk::transport
