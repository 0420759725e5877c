#include "core/console.h"

#include <cstdio>

#include "core/deferred_flush.h"

namespace vesk::core {
namespace {

DeferredFlush &deferred_flush() {
  // Lives until the process ends, as its thread does.
  static auto *flush = new DeferredFlush([] { std::fflush(stdout); });
  return *flush;
}

}  // namespace

void console_line(std::string_view line) noexcept {
  console_line({line});
}

void console_line(std::initializer_list<std::string_view> parts) noexcept {
  // Written under stdio's lock, so the line stays whole; a terminal is
  // line-buffered and shows it at once.
  flockfile(stdout);
  for (const std::string_view part : parts) fwrite_unlocked(part.data(), 1, part.size(), stdout);
  fputc_unlocked('\n', stdout);
  funlockfile(stdout);
  try {
    deferred_flush().written();
  } catch (...) {
    // The flushing thread could not start: stdio flushes when its buffer
    // fills and at exit.
  }
}

}  // namespace vesk::core
