#include "core/engine_line_formatter.h"

#include <gtest/gtest.h>
#include <spdlog/details/log_msg.h>
#include <spdlog/pattern_formatter.h>

#include <chrono>
#include <string>
#include <string_view>

namespace vesk::core {
namespace {

using namespace std::chrono_literals;
using Clock = spdlog::log_clock;

std::string formatted(spdlog::formatter &formatter, const spdlog::details::log_msg &msg) {
  spdlog::memory_buf_t line;
  formatter.format(msg, line);
  return std::string(line.data(), line.size());
}

// One formatter through records whose seconds and milliseconds change,
// repeat and go back, at one level and then another, matches spdlog's
// pattern formatter on every one.
TEST(EngineLineFormatter, WritesWhatThePatternWould) {
  const Clock::time_point base = Clock::time_point(1797430000s);  // 2026-12-16, 14:06:40 UTC
  const struct {
    Clock::duration after;
    spdlog::level::level_enum level;
    std::string_view text;
  } records[] = {
      {123ms, spdlog::level::info, "127.0.0.1 \"GET /1k HTTP/1.1\" 200 1024 \"-\" \"-\" 0.000301"},
      {999ms, spdlog::level::debug, ""},
      {1000ms, spdlog::level::warn, "refused to forward: 加速"},
      {1001ms, spdlog::level::err, "failed"},
      {1001ms, spdlog::level::info, "the same millisecond at another level"},
      {1001ms, spdlog::level::info, "and at the same level"},
      {1002ms, spdlog::level::info, "the next millisecond"},
      {-86400s, spdlog::level::trace, "a day before"},
      {3600s + 7ms, spdlog::level::critical, "an hour after"},
      {3600s + 70ms, spdlog::level::off, "off"},
  };
  EngineLineFormatter engine_line;
  spdlog::pattern_formatter pattern("[%Y-%m-%dT%H:%M:%S.%eZ %l vesk_engine] %v",
                                    spdlog::pattern_time_type::utc);
  for (const auto &record : records) {
    const spdlog::details::log_msg msg(
        base + record.after, spdlog::source_loc{}, "vesk_engine", record.level,
        spdlog::string_view_t(record.text.data(), record.text.size()));
    EXPECT_EQ(formatted(engine_line, msg), formatted(pattern, msg));
  }
  const spdlog::details::log_msg epoch(Clock::time_point{}, spdlog::source_loc{}, "vesk_engine",
                                       spdlog::level::info, "epoch");
  EXPECT_EQ(formatted(*engine_line.clone(), epoch),
            "[1970-01-01T00:00:00.000Z info vesk_engine] epoch\n");
}

}  // namespace
}  // namespace vesk::core
