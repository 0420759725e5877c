#include "core/console.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace vesk::core {
namespace {

constexpr auto kFlushDelay = std::chrono::milliseconds(20);

// Flushes standard output shortly after a line was written to it. It sleeps
// while nothing is written, and wakes at most once per delay while lines
// keep coming.
class DeferredFlush {
 public:
  DeferredFlush() { std::thread([this] { run(); }).detach(); }

  void line_written() {
    if (!pending_.exchange(true, std::memory_order_acq_rel)) pending_.notify_one();
  }

 private:
  void run() {
    for (;;) {
      pending_.wait(false, std::memory_order_acquire);
      std::this_thread::sleep_for(kFlushDelay);
      pending_.store(false, std::memory_order_release);
      std::fflush(stdout);
    }
  }

  std::atomic<bool> pending_{false};
};

DeferredFlush &deferred_flush() {
  static auto *flush = new DeferredFlush;  // its thread runs until the process ends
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
    deferred_flush().line_written();
  } catch (...) {
    // Out of memory: the line is lost, the caller goes on.
  }
}

}  // namespace vesk::core
