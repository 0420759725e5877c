#include "platform/transport/memory_return.h"

#include <atomic>
#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vesk::transport {
namespace {

// Free memory at the top of a heap kept before it is trimmed, and the size
// from which an allocation gets pages of its own. Setting them fixes glibc's
// adaptive values, which start at 128 KiB and trim after nearly every
// answer-sized free.
constexpr int kTrimThreshold = 8 * 1024 * 1024;
constexpr int kMapThreshold = 4 * 1024 * 1024;

std::atomic<int> open_connections{0};
std::atomic<int> peak_connections{0};

void return_free_pages() noexcept {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace

void keep_freed_memory_for_reuse() noexcept {
  static std::once_flag once;
  std::call_once(once, [] {
#if defined(__GLIBC__)
    mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
    mallopt(M_MMAP_THRESHOLD, kMapThreshold);
#endif
  });
}

void note_connection_opened() noexcept {
  const int open = open_connections.fetch_add(1) + 1;
  int peak = peak_connections.load();
  while (open > peak && !peak_connections.compare_exchange_weak(peak, open)) {
  }
}

bool note_connection_closed() noexcept {
  const int open = open_connections.fetch_sub(1) - 1;
  const int peak = peak_connections.load();
  return peak >= kBurstConnections && open * 4 <= peak;
}

void return_memory_after_burst() noexcept {
  peak_connections.store(open_connections.load());
  return_free_pages();
}

}  // namespace vesk::transport
