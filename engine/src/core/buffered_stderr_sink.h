#pragma once

#include <spdlog/sinks/sink.h>
#include <sys/uio.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/deferred_flush.h"

namespace vesk::core {

// A log sink on standard error that collects formatted records in memory
// and writes them in one system call: when a warning or worse arrives, when
// a thread's collected text passes kWriteAt, on flush(), and otherwise within
// a short delay. Each thread collects its records apart, so the server
// workers that log every request share no lock: one lock for all records had
// a worker that was preempted while holding it put the other to sleep. Every
// record stays whole, and each thread's records keep the order it wrote them
// in; within one write, the records of different threads come thread by
// thread. Create it only for a logger that lives until the process ends (its
// DeferredFlush does).
class BufferedStderrSink final : public spdlog::sinks::sink {
 public:
  static constexpr std::size_t kWriteAt = 32 * 1024;

  BufferedStderrSink();
  ~BufferedStderrSink() override;

  void log(const spdlog::details::log_msg &msg) override;
  void flush() override;
  void set_pattern(const std::string &pattern) override;
  void set_formatter(std::unique_ptr<spdlog::formatter> formatter) override;

 private:
  struct ThreadRecords;

  // The records of the calling thread, made on its first record; null once
  // the thread's own storage has gone at its end.
  ThreadRecords *records_of_this_thread();
  // Writes one record at once, after what the threads have collected: a
  // record of a thread that is ending.
  void write_alone(const spdlog::details::log_msg &msg);
  // Writes what every thread has collected.
  void write_all();

  // Tells the sinks apart in the threads' lists of their records.
  const std::uint64_t id_;
  std::mutex threads_mutex_;  // threads_ and formatter_
  std::vector<std::shared_ptr<ThreadRecords>> threads_;
  std::unique_ptr<spdlog::formatter> formatter_;
  // Moves on with each new formatter; a thread takes a copy when it sees it.
  std::atomic<unsigned> formatter_version_{0};
  // Held while a write runs: the next one waits, so writes keep their order.
  std::mutex write_mutex_;
  std::vector<iovec> pieces_;  // what a write sends, one piece per thread
  DeferredFlush deferred_flush_;
};

}  // namespace vesk::core
