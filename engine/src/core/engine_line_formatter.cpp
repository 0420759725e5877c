#include "core/engine_line_formatter.h"

#include <spdlog/details/log_msg.h>
#include <spdlog/details/os.h>

#include <chrono>
#include <ctime>
#include <string_view>

namespace vesk::core {
namespace {

void append(spdlog::memory_buf_t &dest, std::string_view text) {
  dest.append(text.data(), text.data() + text.size());
}

}  // namespace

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
  append(dest, std::string_view(second_text_.data(), second_text_.size()));
  const auto millis =
      static_cast<unsigned>(duration_cast<milliseconds>(since_epoch - second).count());
  const char fraction[] = {'.',
                           static_cast<char>('0' + millis / 100),
                           static_cast<char>('0' + millis / 10 % 10),
                           static_cast<char>('0' + millis % 10),
                           'Z',
                           ' '};
  append(dest, std::string_view(fraction, sizeof fraction));
  const spdlog::string_view_t level = spdlog::level::to_string_view(msg.level);
  append(dest, std::string_view(level.data(), level.size()));
  append(dest, " vesk_engine] ");
  append(dest, std::string_view(msg.payload.data(), msg.payload.size()));
  append(dest, spdlog::details::os::default_eol);
}

std::unique_ptr<spdlog::formatter> EngineLineFormatter::clone() const {
  return std::make_unique<EngineLineFormatter>();
}

}  // namespace vesk::core
