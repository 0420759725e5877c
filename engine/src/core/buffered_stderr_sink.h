#pragma once

#include <spdlog/details/null_mutex.h>
#include <spdlog/sinks/base_sink.h>

#include <mutex>

#include "core/deferred_flush.h"

namespace vesk::core {

// A log sink on standard error that collects formatted records in memory
// and writes them in one system call: when a warning or worse arrives, when
// the collected text passes kWriteAt, on flush(), and otherwise within a
// short delay. Records keep their order and stay whole. The system call
// runs outside the lock that records are added under, so the threads that
// log do not wait for it. Create it only for a logger that lives until the
// process ends (its DeferredFlush does).
class BufferedStderrSink final : public spdlog::sinks::base_sink<spdlog::details::null_mutex> {
 public:
  static constexpr std::size_t kWriteAt = 32 * 1024;

  BufferedStderrSink();

 protected:
  void sink_it_(const spdlog::details::log_msg &msg) override;
  void flush_() override;

 private:
  // Writes what is pending; `pending_lock` holds pending_mutex_ and is
  // released before the system call.
  void write_pending(std::unique_lock<std::mutex> &pending_lock);

  // On a cache line of its own, away from what every record only reads (the
  // sink's level, the formatter's pointer): each record writes the lock and
  // the text, and a line both shared made each read of the level wait for
  // the other worker's writes.
  static constexpr std::size_t kCacheLine = 64;
  alignas(kCacheLine) std::mutex pending_mutex_;  // pending_ and the formatter
  spdlog::memory_buf_t pending_;
  // Held while a write runs: the next one waits, so writes keep their order.
  alignas(kCacheLine) std::mutex write_mutex_;
  spdlog::memory_buf_t writing_;
  DeferredFlush deferred_flush_;
};

}  // namespace vesk::core
