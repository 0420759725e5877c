#pragma once

#include <chrono>

namespace vesk::transport {

// How the engine's servers use the C library's memory.
//
// Steady traffic: freed memory is kept for reuse instead of going back to
// the system after every large free. A service that builds a 100 KiB answer
// per request would otherwise give the pages back and fault them in again
// on the next request.
//
// Bursts: thousands of connections that come and go leave their freed
// memory scattered through the heaps of every worker thread, where the
// C library keeps it for good. Once the connections open have fallen to a
// quarter of their peak (a peak of at least kBurstConnections) and closing
// has paused for kBurstQuiet, the free pages of every heap go back to the
// system. Waiting for the pause lets the whole burst be freed first: a trim
// while connections are still closing would leave most of it behind.

// Sets the C library's thresholds for steady traffic. Once per process;
// later calls do nothing.
void keep_freed_memory_for_reuse() noexcept;

// A browser connection opened, on any of the servers, from any thread.
void note_connection_opened() noexcept;
// A browser connection closed, from any thread. True when the connections
// open have fallen to a quarter of a burst's peak: the caller then calls
// return_memory_after_burst() once closing has paused for kBurstQuiet.
bool note_connection_closed() noexcept;
// Gives the free pages of every heap back to the system and counts the
// next peak from the connections open now.
void return_memory_after_burst() noexcept;

inline constexpr int kBurstConnections = 256;
inline constexpr std::chrono::milliseconds kBurstQuiet{1000};

}  // namespace vesk::transport
