#pragma once

#include <time.h>

#include <chrono>

namespace vesk::transport {

// The steady clock to within a few milliseconds (the kernel's tick), at a
// seventh of a precise reading's cost: for deadlines of seconds, which every
// request sets several of, not for measuring time.
inline std::chrono::steady_clock::time_point coarse_now() noexcept {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return std::chrono::steady_clock::time_point(std::chrono::seconds(now.tv_sec) +
                                               std::chrono::nanoseconds(now.tv_nsec));
}

}  // namespace vesk::transport
