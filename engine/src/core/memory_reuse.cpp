#include "core/memory_reuse.h"

#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vesk::core {
namespace {

// Free memory at the top of a heap kept before it is trimmed, and the size
// from which an allocation gets pages of its own. Setting them fixes glibc's
// adaptive values, which start at 128 KiB and trim after nearly every
// answer-sized free.
constexpr int kTrimThreshold = 8 * 1024 * 1024;
constexpr int kMapThreshold = 4 * 1024 * 1024;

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

}  // namespace vesk::core
