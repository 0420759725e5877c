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

class EngineLineFormatter;

// Appends the text of a record to its line: a reference to a callable, kept
// for the length of one call.
class TextWriter {
 public:
  template <class Write>
  explicit TextWriter(Write &write)
      : context_(&write), write_([](void *context, spdlog::memory_buf_t &dest) {
          (*static_cast<Write *>(context))(dest);
        }) {}

  void operator()(spdlog::memory_buf_t &dest) const { write_(context_, dest); }

 private:
  void *context_;
  void (*write_)(void *, spdlog::memory_buf_t &);
};

// A log sink on standard error that collects formatted records in memory
// and writes them in one system call: every thread's when a warning or worse
// arrives, on flush(), and otherwise within a short delay; a thread's own
// when its collected text passes kWriteAt. Each thread collects its records
// apart, so the server workers that log every request share no lock: one
// lock for all records had a worker that was preempted while holding it put
// the other to sleep. Every record stays whole, and each thread's records
// keep the order it wrote them in; within one write, the records of
// different threads come thread by thread. Create it only for a logger that
// lives until the process ends (its DeferredFlush does).
class BufferedStderrSink final : public spdlog::sinks::sink {
 public:
  static constexpr std::size_t kWriteAt = 32 * 1024;

  BufferedStderrSink();
  ~BufferedStderrSink() override;

  void log(const spdlog::details::log_msg &msg) override;
  // Appends a record below warning straight to the calling thread's text,
  // its line begun and ended by the engine's line format and its text made
  // in place by `write_text`: for the records every request writes, with no
  // log_msg made and the text not copied once more. False, with nothing
  // written, when this sink formats its lines otherwise, the record is a
  // warning or worse, or the thread is ending: the record goes through a
  // logger then.
  bool append_engine_line(spdlog::level::level_enum level, TextWriter write_text);
  void flush() override;
  void set_pattern(const std::string &pattern) override;
  void set_formatter(std::unique_ptr<spdlog::formatter> formatter) override;

 private:
  struct ThreadRecords;

  // The records of the calling thread, made on its first record; null once
  // the thread's own storage has gone at its end.
  ThreadRecords *records_of_this_thread();
  // The same when the thread's last record went to another sink, or this
  // is its first.
  ThreadRecords *first_records_of_this_thread();
  // Writes one record at once, after what the threads have collected: a
  // record of a thread that is ending.
  void write_alone(const spdlog::details::log_msg &msg);
  // Writes what every thread has collected.
  void write_all();
  // Writes what the calling thread has collected, without taking what the
  // others have: their texts are theirs to append to meanwhile.
  void write_own(ThreadRecords &own);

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
