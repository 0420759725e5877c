#pragma once

#include <spdlog/sinks/base_sink.h>

#include <mutex>

#include "core/deferred_flush.h"

namespace vesk::core {

// A log sink on standard error that collects formatted records in memory
// and writes them in one system call: when a warning or worse arrives, when
// the collected text passes kWriteAt, on flush(), and otherwise within a
// short delay. Records keep their order and stay whole. Create it only for
// a logger that lives until the process ends (its DeferredFlush does).
class BufferedStderrSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  static constexpr std::size_t kWriteAt = 32 * 1024;

  BufferedStderrSink();

 protected:
  void sink_it_(const spdlog::details::log_msg &msg) override;
  void flush_() override;

 private:
  spdlog::memory_buf_t pending_;
  DeferredFlush deferred_flush_;
};

}  // namespace vesk::core
