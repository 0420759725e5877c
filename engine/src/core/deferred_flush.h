#pragma once

#include <atomic>
#include <functional>

namespace vesk::core {

// Runs a flush shortly after something was written, not at once, so a busy
// writer does not pay a system call per line. Its thread sleeps while
// nothing is written and flushes at most once per delay while writes keep
// coming. A DeferredFlush lives until the process ends (its thread is
// detached and uses it).
class DeferredFlush {
 public:
  explicit DeferredFlush(std::function<void()> flush);
  DeferredFlush(const DeferredFlush &) = delete;
  DeferredFlush &operator=(const DeferredFlush &) = delete;

  // Asks for a flush within the delay; cheap when one is already due.
  void written() noexcept {
    // Most calls find a flush pending already: a plain read keeps the
    // flag's cache line shared between the threads that write.
    if (!pending_.load(std::memory_order_relaxed)) ask_for_flush();
  }

 private:
  void ask_for_flush() noexcept;
  void run();

  std::function<void()> flush_;
  std::atomic<bool> pending_{false};
};

}  // namespace vesk::core
