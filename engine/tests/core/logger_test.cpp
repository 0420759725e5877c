#include "core/logger.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace vesk::core {
namespace {

// Runs before any test installs the logger (tests run in file order).
TEST(EngineLog, DiscardsRecordsBeforeInstallation) {
  EXPECT_FALSE(engine_log().should_log(spdlog::level::critical));
}

TEST(LogLevelFrom, ReadsTheFilterOrFallsBackToInfo) {
  struct Case {
    const char *filter;
    spdlog::level::level_enum level;
  };
  const Case cases[] = {
      {nullptr, spdlog::level::info},
      {"", spdlog::level::info},
      {"debug", spdlog::level::debug},
      {"WARN", spdlog::level::warn},
      {"error", spdlog::level::err},
      {"trace", spdlog::level::trace},
      {"off", spdlog::level::off},
      {"nonsense", spdlog::level::info},
      {"vesk=trace,warn", spdlog::level::warn},
      {"vesk=trace", spdlog::level::info},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(log_level_from(c.filter), c.level) << (c.filter ? c.filter : "(unset)");
  }
}

TEST(InstallLogger, SucceedsOnceThenReportsWhy) {
  EXPECT_EQ(install_logger(), std::nullopt);
  const auto second = install_logger();
  ASSERT_TRUE(second.has_value());
  EXPECT_FALSE(second->empty());
}

// Records of compiled formats and the logger's own come out in the order they
// were written, each a whole line in the engine's format.
TEST(LogCompiled, WritesEngineLinesInOrderWithTheLoggersRecords) {
  install_logger();
  auto &log = engine_log();
  log.set_level(spdlog::level::info);
  log.flush();
  testing::internal::CaptureStderr();
  log_compiled(spdlog::level::info, FMT_COMPILE("response: {}"), 200);
  log.info("through {}", "the logger");
  log_compiled(spdlog::level::debug, FMT_COMPILE("hidden {}"), 1);
  log_compiled(spdlog::level::info, FMT_COMPILE("content_encoding: None"));
  log_compiled(spdlog::level::warn, FMT_COMPILE("warned {}"), 2);
  log.flush();
  const std::string prefix = R"(\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z )";
  const std::regex expected(prefix + R"(info vesk_engine\] response: 200\n)" + prefix +
                            R"(info vesk_engine\] through the logger\n)" + prefix +
                            R"(info vesk_engine\] content_encoding: None\n)" + prefix +
                            R"(warning vesk_engine\] warned 2\n)");
  const std::string written = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(std::regex_match(written, expected)) << written;
}

}  // namespace
}  // namespace vesk::core
