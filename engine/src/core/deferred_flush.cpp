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

void DeferredFlush::written() noexcept {
  // Most calls find a flush pending already: a plain read keeps the flag's
  // cache line shared between the threads that write.
  if (pending_.load(std::memory_order_relaxed)) return;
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
