#include "platform/mitm/proxy_runtime.h"

#include "core/logger.h"
#include "platform/transport/loop_thread.h"
#include "platform/transport/memory_return.h"

namespace vesk::mitm {

ProxyRuntime::ProxyRuntime(std::size_t threads) {
  if (threads == 0) threads = 1;
  transport::keep_freed_memory_for_reuse();
  for (std::size_t i = 0; i < threads; ++i) {
    contexts_.push_back(std::make_unique<boost::asio::io_context>(1));
    guards_.push_back(boost::asio::make_work_guard(*contexts_.back()));
  }
  try {
    for (auto &context : contexts_) {
      threads_.emplace_back([&io = *context] {
        transport::prepare_loop_thread();
        for (;;) {
          try {
            io.run();
            return;
          } catch (const std::exception &e) {
            core::engine_log().error("Proxy worker caught an exception: {}", e.what());
          } catch (...) {
            core::engine_log().error("Proxy worker caught an unknown exception");
          }
        }
      });
    }
  } catch (...) {
    stop();
    throw;
  }
}

ProxyRuntime::~ProxyRuntime() {
  stop();
}

void ProxyRuntime::stop() {
  guards_.clear();
  for (auto &context : contexts_) context->stop();
  for (auto &thread : threads_) {
    if (thread.joinable()) thread.join();
  }
  threads_.clear();
}

}  // namespace vesk::mitm
