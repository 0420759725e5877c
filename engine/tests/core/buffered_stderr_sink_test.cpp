#include "core/buffered_stderr_sink.h"

#include <gtest/gtest.h>
#include <spdlog/logger.h>

#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/engine_line_formatter.h"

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

// Threads that log while the text is written in between: every record
// arrives once and whole, and each thread's records in the order it wrote
// them.
TEST(BufferedStderrSink, KeepsTheRecordsOfThreadsThatLogMeanwhileWholeAndInOrder) {
  auto &logger = bare_logger();
  logger.flush();
  constexpr int kThreads = 3;
  constexpr int kRecords = 2000;  // about 200 KiB: several writes
  const std::string padding(90, '.');
  testing::internal::CaptureStderr();
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        for (int i = 0; i < kRecords; ++i) logger.info("{} {} {}", t, i, padding);
      });
    }
  }
  logger.flush();
  std::istringstream lines(testing::internal::GetCapturedStderr());
  std::vector<int> next(kThreads, 0);
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    std::istringstream fields(line);
    int t = -1;
    int i = -1;
    std::string rest;
    fields >> t >> i >> rest;
    ASSERT_TRUE(t >= 0 && t < kThreads && rest == padding) << line;
    ASSERT_EQ(i, next[t]) << "thread " << t;
    ++next[t];
  }
  EXPECT_EQ(count, kThreads * kRecords);
}

// A record logged while its thread ends, after the thread's own storage is
// gone (from a destructor of another of its thread-local objects), is written
// too, after the thread's earlier records.
TEST(BufferedStderrSink, WritesWhatAThreadLogsAsItEnds) {
  auto &logger = bare_logger();
  logger.flush();
  testing::internal::CaptureStderr();
  std::thread([&logger] {
    struct LogsAtExit {
      ~LogsAtExit() { bare_logger().info("last words"); }
    };
    // Made before the thread's first record, so it goes after its records.
    thread_local LogsAtExit at_exit;
    static_cast<void>(&at_exit);
    logger.info("first");
  }).join();
  logger.flush();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "first\nlast words\n");
}

// A record appended in place is one only the engine's line format, below
// warning, takes; otherwise nothing is written and the caller goes through the
// logger.
TEST(BufferedStderrSink, AppendsInPlaceOnlyEngineLinesBelowWarning) {
  static auto *engine_lines = [] {
    auto *created = new spdlog::logger("engine lines", std::make_shared<BufferedStderrSink>());
    created->set_formatter(std::make_unique<EngineLineFormatter>());
    return created;
  }();
  auto &sink = static_cast<BufferedStderrSink &>(*engine_lines->sinks().front());
  auto &bare = static_cast<BufferedStderrSink &>(*bare_logger().sinks().front());
  auto text = [](spdlog::memory_buf_t &dest) { dest.append(std::string_view("in place")); };
  testing::internal::CaptureStderr();
  EXPECT_FALSE(sink.append_engine_line(spdlog::level::warn, TextWriter(text)));
  EXPECT_FALSE(bare.append_engine_line(spdlog::level::info, TextWriter(text)));
  sink.set_level(spdlog::level::info);
  EXPECT_FALSE(sink.append_engine_line(spdlog::level::debug, TextWriter(text)));
  EXPECT_TRUE(sink.append_engine_line(spdlog::level::info, TextWriter(text)));
  engine_lines->flush();
  bare_logger().flush();
  const std::string written = testing::internal::GetCapturedStderr();
  EXPECT_EQ(written.find("info vesk_engine] in place\n"), written.size() - 27) << written;
  EXPECT_EQ(written.find('\n'), written.size() - 1) << written;
}

// A thread that logged before a new pattern was set writes its later records
// with the new one.
TEST(BufferedStderrSink, ThreadsTakeANewPatternForTheirLaterRecords) {
  static auto *logger = [] {
    auto *created = new spdlog::logger("patterned", std::make_shared<BufferedStderrSink>());
    created->set_pattern("[%l] %v");
    return created;
  }();
  testing::internal::CaptureStderr();
  logger->info("one");
  logger->set_pattern("%v!");
  logger->info("two");
  logger->flush();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[info] one\ntwo!\n");
}

}  // namespace
}  // namespace vesk::core
