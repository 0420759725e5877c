#include "core/buffered_stderr_sink.h"

#include <unistd.h>

#include <cerrno>
#include <utility>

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
  std::unique_lock lock(pending_mutex_);
  formatter_->format(msg, pending_);
  if (msg.level >= spdlog::level::warn || pending_.size() >= kWriteAt) {
    write_pending(lock);
  } else {
    lock.unlock();
    deferred_flush_.written();
  }
}

void BufferedStderrSink::flush_() {
  std::unique_lock lock(pending_mutex_);
  write_pending(lock);
}

void BufferedStderrSink::write_pending(std::unique_lock<std::mutex> &pending_lock) {
  // Taken before the records are: a write that runs now has older ones.
  const std::lock_guard writing(write_mutex_);
  std::swap(pending_, writing_);
  pending_lock.unlock();
  write_to_stderr(writing_.data(), writing_.size());
  writing_.clear();
}

}  // namespace vesk::core
