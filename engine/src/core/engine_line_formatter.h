#pragma once

#include <spdlog/common.h>
#include <spdlog/formatter.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

namespace vesk::core {

// The engine's log line, "[2026-12-16T14:26:11.123Z info vesk_engine] text":
// what spdlog's pattern "[%Y-%m-%dT%H:%M:%S.%eZ %l vesk_engine] %v" writes
// in UTC, at a fraction of its cost. The date and time up to the second are
// made once per second, and the start of the line once per millisecond and
// level. Not for concurrent use: a sink calls it under its lock.
class EngineLineFormatter final : public spdlog::formatter {
 public:
  void format(const spdlog::details::log_msg &msg, spdlog::memory_buf_t &dest) override;
  std::unique_ptr<spdlog::formatter> clone() const override;

  // The line's start, up to its text, for a record at `time`; the text and
  // then end_line() follow. What format() writes, for a writer that makes
  // the text in place.
  void begin_line(spdlog::log_clock::time_point time, spdlog::level::level_enum level,
                  spdlog::memory_buf_t &dest) {
    const auto millisecond =
        std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
    if (millisecond != millisecond_ || level != level_) start_lines_at(millisecond, level);
    // A copy of the whole room is a few vector moves; the size then drops
    // to what the start holds.
    const std::size_t at = dest.size();
    dest.resize(at + kLineStartRoom);
    std::memcpy(dest.data() + at, line_start_.data(), kLineStartRoom);
    dest.resize(at + line_start_size_);
  }
  static void end_line(spdlog::memory_buf_t &dest) { dest.push_back('\n'); }

 private:
  static constexpr std::size_t kSecondText = 20;  // "[2026-12-16T14:26:11"
  // The second's text, ".123Z " and the longest level's tail.
  static constexpr std::size_t kLineStartRoom = kSecondText + 6 + 22;

  // Makes the start of lines at `millisecond` and `level`.
  void start_lines_at(std::int64_t millisecond, spdlog::level::level_enum level);

  std::int64_t second_ = std::numeric_limits<std::int64_t>::min();
  std::array<char, kSecondText> second_text_{};
  // The start of the lines of the last record's millisecond and level: most
  // records share both with the one before.
  std::int64_t millisecond_ = std::numeric_limits<std::int64_t>::min();
  spdlog::level::level_enum level_ = spdlog::level::off;
  std::size_t line_start_size_ = 0;
  std::array<char, kLineStartRoom> line_start_{};
};

}  // namespace vesk::core
