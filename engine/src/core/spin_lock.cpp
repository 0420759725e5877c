#include "core/spin_lock.h"

#include <chrono>
#include <thread>

namespace vesk::core {
namespace {

// About a microsecond of spinning: longer than the sections the lock guards.
constexpr int kSpinsBeforeSleep = 128;
// Short against a preempted holder's wait for its processor.
constexpr auto kSleep = std::chrono::microseconds(50);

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
      if (spins < kSpinsBeforeSleep) {
        pause();
        ++spins;
      } else {
        std::this_thread::sleep_for(kSleep);
      }
    }
    if (!held_.exchange(true, std::memory_order_acquire)) return;
  }
}

}  // namespace vesk::core
