#include "core/engine_line_formatter.h"

#include <spdlog/details/log_msg.h>
#include <spdlog/details/os.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string_view>

namespace vesk::core {

void EngineLineFormatter::format(const spdlog::details::log_msg &msg, spdlog::memory_buf_t &dest) {
  using namespace std::chrono;
  const auto since_epoch = msg.time.time_since_epoch();
  const auto second = duration_cast<seconds>(since_epoch);
  if (second.count() != second_) {
    const std::time_t whole = static_cast<std::time_t>(second.count());
    std::tm utc{};
    gmtime_r(&whole, &utc);
    fmt::format_to_n(second_text_.data(), second_text_.size(),
                     "[{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", utc.tm_year + 1900, utc.tm_mon + 1,
                     utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    second_ = second.count();
  }
  const auto millis =
      static_cast<unsigned>(duration_cast<milliseconds>(since_epoch - second).count());
  const spdlog::string_view_t level = spdlog::level::to_string_view(msg.level);
  constexpr std::string_view kName = " vesk_engine] ";
  constexpr std::string_view kEol = spdlog::details::os::default_eol;
  // The line's size is known before its first byte: one resize, then
  // copies, where an append for each part checks the room each time.
  const std::size_t at = dest.size();
  dest.resize(at + kSecondText + 6 + level.size() + kName.size() + msg.payload.size() +
              kEol.size());
  char *out = dest.data() + at;
  out = std::copy(second_text_.begin(), second_text_.end(), out);
  *out++ = '.';
  *out++ = static_cast<char>('0' + millis / 100);
  *out++ = static_cast<char>('0' + millis / 10 % 10);
  *out++ = static_cast<char>('0' + millis % 10);
  *out++ = 'Z';
  *out++ = ' ';
  out = std::copy_n(level.data(), level.size(), out);
  out = std::copy(kName.begin(), kName.end(), out);
  out = std::copy_n(msg.payload.data(), msg.payload.size(), out);
  std::copy(kEol.begin(), kEol.end(), out);
}

std::unique_ptr<spdlog::formatter> EngineLineFormatter::clone() const {
  return std::make_unique<EngineLineFormatter>();
}

}  // namespace vesk::core
