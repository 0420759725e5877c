#include "platform/transport/usable_processors.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <thread>

namespace vesk::transport {
namespace {

// A thread confined to one processor counts one; the others count what
// their mask allows, never more than the system has.
TEST(UsableProcessors, FollowTheAffinityMask) {
  const std::size_t all = usable_processors();
  EXPECT_GE(all, 1u);
  EXPECT_LE(all, std::max(1u, std::thread::hardware_concurrency()));

  std::size_t confined = 0;
  std::thread([&] {
    cpu_set_t current;
    ASSERT_EQ(::sched_getaffinity(0, sizeof current, &current), 0);
    int first = 0;
    while (!CPU_ISSET(first, &current)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    confined = usable_processors();
  }).join();
  EXPECT_EQ(confined, 1u);
}

}  // namespace
}  // namespace vesk::transport
