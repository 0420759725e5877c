#include "core/buffered_stderr_sink.h"

#include <unistd.h>

#include <cerrno>

namespace vesk::core {
namespace {

// Writes all of the text to standard error, retrying after interruptions
// and short writes. A failed write drops the rest: there is nowhere left to
// report it.
void write_to_stderr(const char *data, std::size_t size) noexcept {
  while (size > 0) {
    const ssize_t written = ::write(STDERR_FILENO, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

}  // namespace

BufferedStderrSink::BufferedStderrSink() : deferred_flush_([this] { flush(); }) {}

void BufferedStderrSink::sink_it_(const spdlog::details::log_msg &msg) {
  formatter_->format(msg, pending_);
  if (msg.level >= spdlog::level::warn || pending_.size() >= kWriteAt) {
    flush_();
  } else {
    deferred_flush_.written();
  }
}

void BufferedStderrSink::flush_() {
  write_to_stderr(pending_.data(), pending_.size());
  pending_.clear();
}

}  // namespace vesk::core
