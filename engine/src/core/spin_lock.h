#pragma once

#include <atomic>

namespace vesk::core {

// A lock for sections of a few hundred instructions that two threads seldom
// want at once, such as a thread's own log text, which a write takes from it
// now and then. Taking it is one atomic exchange and leaving it a plain
// store, where a mutex's unlock is an atomic read-modify-write as well. A
// thread that finds it held spins a little, then sleeps a little between
// tries: no unlock wakes it, and a holder preempted inside its section keeps
// the lock until it runs again. Usable with std::lock_guard.
class SpinLock {
 public:
  void lock() noexcept {
    if (!held_.exchange(true, std::memory_order_acquire)) [[likely]]
      return;
    wait_and_lock();
  }
  void unlock() noexcept { held_.store(false, std::memory_order_release); }

 private:
  void wait_and_lock() noexcept;

  std::atomic<bool> held_{false};
};

}  // namespace vesk::core
