#include "core/console.h"

#include <cstdio>
#include <string>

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
  try {
    std::string text;
    text.reserve(line.size() + 1);
    text.append(line);
    text += '\n';
    // One call under stdio's own lock keeps the line whole; a terminal is
    // line-buffered and shows it at once.
    std::fwrite(text.data(), 1, text.size(), stdout);
    deferred_flush().written();
  } catch (...) {
    // Out of memory: the line is lost, the caller goes on.
  }
}

}  // namespace vesk::core
