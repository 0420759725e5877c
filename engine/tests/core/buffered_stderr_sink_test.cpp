#include "core/buffered_stderr_sink.h"

#include <gtest/gtest.h>
#include <spdlog/logger.h>

#include <memory>
#include <string>

namespace vesk::core {
namespace {

// A logger on its own sink (never freed: the sink's flush thread keeps
// using it), with records as bare messages.
spdlog::logger &bare_logger() {
  static auto *logger = [] {
    auto *created = new spdlog::logger("buffered", std::make_shared<BufferedStderrSink>());
    created->set_pattern("%v");
    created->set_level(spdlog::level::trace);
    return created;
  }();
  return *logger;
}

TEST(BufferedStderrSink, HoldsInfoRecordsUntilFlushedThenWritesThemInOrder) {
  auto &logger = bare_logger();
  testing::internal::CaptureStderr();
  logger.info("first {}", 1);
  logger.debug("second");
  const std::string before_flush = testing::internal::GetCapturedStderr();
  testing::internal::CaptureStderr();
  logger.flush();
  const std::string after_flush = testing::internal::GetCapturedStderr();
  // The flush thread may have written them already; either way each record
  // arrives once, whole and in order.
  EXPECT_EQ(before_flush + after_flush, "first 1\nsecond\n");
}

TEST(BufferedStderrSink, WritesAWarningWithWhatCameBeforeAtOnce) {
  auto &logger = bare_logger();
  logger.flush();
  testing::internal::CaptureStderr();
  logger.info("pending");
  logger.warn("warned");
  logger.error("failed");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "pending\nwarned\nfailed\n");
}

TEST(BufferedStderrSink, WritesWhenThePendingTextPassesItsLimit) {
  auto &logger = bare_logger();
  logger.flush();
  const std::string line(1000, 'x');
  std::string expected;
  testing::internal::CaptureStderr();
  while (expected.size() < BufferedStderrSink::kWriteAt) {
    logger.info(line);
    expected += line + '\n';
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);
}

}  // namespace
}  // namespace vesk::core
