#include "core/spin_lock.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

namespace vesk::core {
namespace {

// Threads that take the lock at once, some holding it past the spinning and
// into the sleeps, each see the others' updates whole: no increment is lost
// and no two threads are inside at the same time.
TEST(SpinLock, LetsOneThreadInAtATime) {
  SpinLock lock;
  long count = 0;
  int inside = 0;
  bool overlapped = false;
  constexpr int kThreads = 4;
  constexpr int kRounds = 20000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        const std::lock_guard guard(lock);
        overlapped = overlapped || ++inside != 1;
        ++count;
        // Now and then a long hold, so that waiters reach their sleeps.
        if (t == 0 && round % 1000 == 0) std::this_thread::sleep_for(std::chrono::microseconds(50));
        --inside;
      }
    });
  }
  for (auto &thread : threads) thread.join();
  EXPECT_EQ(count, long{kThreads} * kRounds);
  EXPECT_FALSE(overlapped);
}

}  // namespace
}  // namespace vesk::core
