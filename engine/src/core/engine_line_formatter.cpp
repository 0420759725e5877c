#include "core/engine_line_formatter.h"

#include <spdlog/details/log_msg.h>
#include <spdlog/details/os.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <iterator>
#include <string_view>

namespace vesk::core {
namespace {

// What follows the time for each level, in the order of spdlog's levels.
constexpr std::string_view kLevelTails[] = {
    "trace vesk_engine] ", "debug vesk_engine] ",    "info vesk_engine] ", "warning vesk_engine] ",
    "error vesk_engine] ", "critical vesk_engine] ", "off vesk_engine] ",
};
static_assert(std::size(kLevelTails) == spdlog::level::n_levels);

// end_line() ends a line as spdlog's own formatters do.
static_assert(std::string_view(spdlog::details::os::default_eol) == "\n");

}  // namespace

void EngineLineFormatter::format(const spdlog::details::log_msg &msg, spdlog::memory_buf_t &dest) {
  begin_line(msg.time, msg.level, dest);
  dest.append(msg.payload.data(), msg.payload.data() + msg.payload.size());
  end_line(dest);
}

void EngineLineFormatter::start_lines_at(std::int64_t millisecond,
                                         spdlog::level::level_enum level) {
  // Truncated towards zero, as a duration_cast of the time to seconds is.
  const std::int64_t second = millisecond / 1000;
  if (second != second_) {
    const std::time_t whole = static_cast<std::time_t>(second);
    std::tm utc{};
    gmtime_r(&whole, &utc);
    fmt::format_to_n(second_text_.data(), second_text_.size(),
                     "[{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", utc.tm_year + 1900, utc.tm_mon + 1,
                     utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    second_ = second;
  }
  const auto millis = static_cast<unsigned>(millisecond - second * 1000);
  static_assert(std::ranges::max(kLevelTails, {}, &std::string_view::size).size() <=
                kLineStartRoom - kSecondText - 6);
  const std::string_view tail = kLevelTails[static_cast<std::size_t>(level)];
  char *out = line_start_.data();
  std::memcpy(out, second_text_.data(), kSecondText);
  out += kSecondText;
  *out++ = '.';
  *out++ = static_cast<char>('0' + millis / 100);
  *out++ = static_cast<char>('0' + millis / 10 % 10);
  *out++ = static_cast<char>('0' + millis % 10);
  *out++ = 'Z';
  *out++ = ' ';
  out = std::copy(tail.begin(), tail.end(), out);
  line_start_size_ = static_cast<std::size_t>(out - line_start_.data());
  millisecond_ = millisecond;
  level_ = level;
}

std::unique_ptr<spdlog::formatter> EngineLineFormatter::clone() const {
  return std::make_unique<EngineLineFormatter>();
}

}  // namespace vesk::core
