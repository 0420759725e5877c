#pragma once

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
// C library keeps it for good. When the connections open at once have
// fallen to a quarter of their peak (a peak of at least kBurstConnections),
// the free pages of every heap go back to the system.

// Sets the C library's thresholds for steady traffic. Once per process;
// later calls do nothing.
void keep_freed_memory_for_reuse() noexcept;

// A browser connection opened or closed, on any of the servers, from any
// thread.
void note_connection_opened() noexcept;
void note_connection_closed() noexcept;

inline constexpr int kBurstConnections = 256;

}  // namespace vesk::transport
