#include "core/logger.h"

#include <gtest/gtest.h>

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
      {nullptr, spdlog::level::info},          {"", spdlog::level::info},
      {"debug", spdlog::level::debug},         {"WARN", spdlog::level::warn},
      {"error", spdlog::level::err},           {"trace", spdlog::level::trace},
      {"off", spdlog::level::off},             {"nonsense", spdlog::level::info},
      {"vesk=trace,warn", spdlog::level::warn}, {"vesk=trace", spdlog::level::info},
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

}  // namespace
}  // namespace vesk::core
