#pragma once

#include <cstddef>

namespace vesk::transport {

// The logical processors this process may run on: those of its CPU affinity
// mask (a container's cpuset, or `taskset`), else all the system has; at
// least 1. Threads beyond that count only take turns on the same
// processors.
std::size_t usable_processors();

}  // namespace vesk::transport
