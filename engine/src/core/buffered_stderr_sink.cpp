#include "core/buffered_stderr_sink.h"

#include <spdlog/pattern_formatter.h>
#include <sys/uio.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <limits>
#include <utility>

#include "core/engine_line_formatter.h"
#include "core/spin_lock.h"

namespace vesk::core {
namespace {

// Writes all the pieces to standard error in as few system calls as it takes,
// retrying after interruptions and short writes. A failed write drops the
// rest: there is nowhere left to report it.
void write_to_stderr(std::vector<iovec> &pieces) noexcept {
  std::size_t first = 0;
  while (first < pieces.size()) {
    const int count = static_cast<int>(std::min<std::size_t>(pieces.size() - first, IOV_MAX));
    const ssize_t written = ::writev(STDERR_FILENO, pieces.data() + first, count);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    for (auto left = static_cast<std::size_t>(written); left > 0 && first < pieces.size();) {
      iovec &piece = pieces[first];
      const std::size_t taken = std::min(left, piece.iov_len);
      piece.iov_base = static_cast<char *>(piece.iov_base) + taken;
      piece.iov_len -= taken;
      left -= taken;
      if (piece.iov_len == 0) ++first;
    }
  }
}

constexpr std::uint64_t kNoSink = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint64_t kThreadEnded = kNoSink - 1;

std::uint64_t next_sink_id() {
  static std::atomic<std::uint64_t> next{0};
  return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

// What one thread has logged since the last write, and its own copy of the
// formatter (formatters keep state between records). On a cache line of its
// own: its thread writes it with every record.
struct alignas(64) BufferedStderrSink::ThreadRecords {
  SpinLock text_lock;  // the thread, and a write taking its text
  spdlog::memory_buf_t text;
  // What a write took from `text`, exchanged for it rather than copied;
  // only the write that holds write_mutex_ touches it.
  spdlog::memory_buf_t taken;
  std::unique_ptr<spdlog::formatter> formatter;
  // The formatter when it writes the engine's lines, or null.
  EngineLineFormatter *engine_line = nullptr;
  unsigned formatter_version = 0;

  void take_formatter(std::unique_ptr<spdlog::formatter> newer, unsigned version) {
    formatter = std::move(newer);
    engine_line = dynamic_cast<EngineLineFormatter *>(formatter.get());
    formatter_version = version;
  }
};

BufferedStderrSink::BufferedStderrSink()
    : id_(next_sink_id()),
      formatter_(std::make_unique<spdlog::pattern_formatter>()),
      deferred_flush_([this] { flush(); }) {}

BufferedStderrSink::~BufferedStderrSink() = default;

namespace {

// The sink the thread logged to last and its records there: plain
// thread-locals, read without the check every use of a thread's list of
// records makes that it was constructed. Once the list is gone (the thread
// is ending) the thread has no records of its own any more.
thread_local std::uint64_t last_sink = kNoSink;
thread_local void *last_records = nullptr;

}  // namespace

BufferedStderrSink::ThreadRecords *BufferedStderrSink::records_of_this_thread() {
  if (last_sink == id_) [[likely]]
    return static_cast<ThreadRecords *>(last_records);
  return first_records_of_this_thread();
}

BufferedStderrSink::ThreadRecords *BufferedStderrSink::first_records_of_this_thread() {
  if (last_sink == kThreadEnded) return nullptr;
  // A thread logs to one sink or two: a list is quicker than a map.
  struct OwnRecords {
    ~OwnRecords() { last_sink = kThreadEnded; }
    std::vector<std::pair<std::uint64_t, std::shared_ptr<ThreadRecords>>> list;
  };
  thread_local OwnRecords own;
  for (const auto &[sink, records] : own.list) {
    if (sink == id_) {
      last_sink = id_;
      last_records = records.get();
      return records.get();
    }
  }
  auto records = std::make_shared<ThreadRecords>();
  {
    const std::lock_guard lock(threads_mutex_);
    records->take_formatter(formatter_->clone(),
                            formatter_version_.load(std::memory_order_relaxed));
    threads_.push_back(records);
  }
  own.list.emplace_back(id_, records);
  last_sink = id_;
  last_records = records.get();
  return records.get();
}

void BufferedStderrSink::log(const spdlog::details::log_msg &msg) {
  ThreadRecords *const records = records_of_this_thread();
  if (records == nullptr) return write_alone(msg);
  ThreadRecords &own = *records;
  std::unique_ptr<spdlog::formatter> newer;
  const unsigned version = formatter_version_.load(std::memory_order_acquire);
  if (version != own.formatter_version) {
    const std::lock_guard lock(threads_mutex_);
    newer = formatter_->clone();
  }
  std::size_t collected = 0;
  {
    const std::lock_guard lock(own.text_lock);
    if (newer) own.take_formatter(std::move(newer), version);
    own.formatter->format(msg, own.text);
    collected = own.text.size();
  }
  if (msg.level >= spdlog::level::warn) {
    write_all();
  } else if (collected >= kWriteAt) {
    write_own(own);
  } else {
    deferred_flush_.written();
  }
}

bool BufferedStderrSink::append_engine_line(spdlog::level::level_enum level,
                                            TextWriter write_text) {
  if (level >= spdlog::level::warn || !should_log(level)) return false;
  ThreadRecords *const records = records_of_this_thread();
  if (records == nullptr || records->engine_line == nullptr ||
      records->formatter_version != formatter_version_.load(std::memory_order_acquire)) {
    return false;
  }
  ThreadRecords &own = *records;
  const auto time = spdlog::log_clock::now();
  std::size_t collected = 0;
  {
    const std::lock_guard lock(own.text_lock);
    const std::size_t start = own.text.size();
    try {
      own.engine_line->begin_line(time, level, own.text);
      write_text(own.text);
      EngineLineFormatter::end_line(own.text);
    } catch (...) {
      // Out of memory: the record is lost, as a logger loses it, and no
      // part of it stays behind.
      own.text.resize(start);
    }
    collected = own.text.size();
  }
  if (collected >= kWriteAt) {
    write_own(own);
  } else {
    deferred_flush_.written();
  }
  return true;
}

void BufferedStderrSink::write_alone(const spdlog::details::log_msg &msg) {
  spdlog::memory_buf_t line;
  {
    const std::lock_guard lock(threads_mutex_);
    formatter_->format(msg, line);
  }
  write_all();  // what came before goes first
  const std::lock_guard writing(write_mutex_);
  std::vector<iovec> piece{{line.data(), line.size()}};
  write_to_stderr(piece);
}

void BufferedStderrSink::flush() {
  write_all();
}

void BufferedStderrSink::set_pattern(const std::string &pattern) {
  set_formatter(std::make_unique<spdlog::pattern_formatter>(pattern));
}

void BufferedStderrSink::set_formatter(std::unique_ptr<spdlog::formatter> formatter) {
  const std::lock_guard lock(threads_mutex_);
  formatter_ = std::move(formatter);
  formatter_version_.fetch_add(1, std::memory_order_release);
}

void BufferedStderrSink::write_own(ThreadRecords &own) {
  const std::lock_guard writing(write_mutex_);
  {
    const std::lock_guard taking(own.text_lock);
    std::swap(own.text, own.taken);
  }
  pieces_.assign(1, {own.taken.data(), own.taken.size()});
  write_to_stderr(pieces_);
  own.taken.clear();
}

void BufferedStderrSink::write_all() {
  // Taken before the records are: a write that runs now has older ones.
  const std::lock_guard writing(write_mutex_);
  std::vector<std::shared_ptr<ThreadRecords>> threads;
  {
    const std::lock_guard lock(threads_mutex_);
    threads = threads_;
    // Only this list holds the records of a thread that has ended; what it
    // collected goes out now.
    std::erase_if(threads_, [](const auto &records) { return records.use_count() == 2; });
  }
  pieces_.clear();
  for (const auto &records : threads) {
    {
      const std::lock_guard taking(records->text_lock);
      std::swap(records->text, records->taken);
    }
    if (records->taken.size() != 0)
      pieces_.push_back({records->taken.data(), records->taken.size()});
  }
  write_to_stderr(pieces_);
  for (const auto &records : threads) records->taken.clear();
}

}  // namespace vesk::core
