#include "core/deferred_flush.h"

#include <chrono>
#include <thread>
#include <utility>

namespace vesk::core {
namespace {

constexpr auto kFlushDelay = std::chrono::milliseconds(20);

}  // namespace

DeferredFlush::DeferredFlush(std::function<void()> flush) : flush_(std::move(flush)) {
  std::thread([this] { run(); }).detach();
}

void DeferredFlush::ask_for_flush() noexcept {
  if (!pending_.exchange(true, std::memory_order_acq_rel)) pending_.notify_one();
}

void DeferredFlush::run() {
  for (;;) {
    pending_.wait(false, std::memory_order_acquire);
    std::this_thread::sleep_for(kFlushDelay);
    pending_.store(false, std::memory_order_release);
    flush_();
  }
}

}  // namespace vesk::core
