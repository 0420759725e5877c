#pragma once

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <cstddef>
#include <memory>
#include <thread>
#include <vector>

namespace vesk::mitm {

// The proxy's multi-threaded runtime: one event loop per worker thread.
// The threads start at construction (std::system_error when they cannot)
// and run until stop(); the destructor stops them too.
class ProxyRuntime {
 public:
  explicit ProxyRuntime(std::size_t threads);
  ~ProxyRuntime();
  ProxyRuntime(const ProxyRuntime &) = delete;
  ProxyRuntime &operator=(const ProxyRuntime &) = delete;

  std::size_t size() const { return contexts_.size(); }
  boost::asio::io_context &context(std::size_t index) { return *contexts_[index]; }

  // Stops every loop and joins the threads. Handlers not yet run stay
  // queued until the runtime is destroyed.
  void stop();

 private:
  using WorkGuard = boost::asio::executor_work_guard<boost::asio::io_context::executor_type>;

  std::vector<std::unique_ptr<boost::asio::io_context>> contexts_;
  std::vector<WorkGuard> guards_;
  std::vector<std::thread> threads_;
};

}  // namespace vesk::mitm
