#include "core/spin_lock.h"

#include <thread>

namespace vesk::core {
namespace {

// About a microsecond of spinning: longer than the sections the lock guards.
constexpr int kSpinsBeforeYield = 128;

void pause() noexcept {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

}  // namespace

void SpinLock::wait_and_lock() noexcept {
  for (int spins = 0;;) {
    // Only reads while it is held, so the holder keeps the line to itself.
    while (held_.load(std::memory_order_relaxed)) {
      if (spins < kSpinsBeforeYield) {
        pause();
        ++spins;
      } else {
        std::this_thread::yield();
      }
    }
    if (!held_.exchange(true, std::memory_order_acquire)) return;
  }
}

}  // namespace vesk::core
