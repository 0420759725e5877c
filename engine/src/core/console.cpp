#include "core/console.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "core/deferred_flush.h"

namespace vesk::core {
namespace {

DeferredFlush &deferred_flush() {
  // Lives until the process ends, as its thread does.
  static auto *flush = new DeferredFlush([] { std::fflush(stdout); });
  return *flush;
}

// Lines up to this size are put together on the stack and handed to stdio in
// one call: each call costs about as much as copying a hundred bytes.
constexpr std::size_t kStackLine = 256;

void write_parts(std::initializer_list<std::string_view> parts) {
  std::array<char, kStackLine> line;
  std::size_t size = 0;
  for (const std::string_view part : parts) {
    if (part.size() >= line.size() - size) {
      for (const std::string_view each : parts)
        fwrite_unlocked(each.data(), 1, each.size(), stdout);
      fputc_unlocked('\n', stdout);
      return;
    }
    size = static_cast<std::size_t>(std::copy(part.begin(), part.end(), line.data() + size) -
                                    line.data());
  }
  line[size++] = '\n';
  fwrite_unlocked(line.data(), 1, size, stdout);
}

}  // namespace

void console_line(std::string_view line) noexcept {
  console_line({line});
}

void console_line(std::initializer_list<std::string_view> parts) noexcept {
  // Written under stdio's lock, so the line stays whole; a terminal is
  // line-buffered and shows it at once.
  flockfile(stdout);
  write_parts(parts);
  funlockfile(stdout);
  try {
    deferred_flush().written();
  } catch (...) {
    // The flushing thread could not start: stdio flushes when its buffer
    // fills and at exit.
  }
}

}  // namespace vesk::core
