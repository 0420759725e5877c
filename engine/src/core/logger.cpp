#include "core/logger.h"

#include <spdlog/sinks/null_sink.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <sstream>

#include "core/buffered_stderr_sink.h"
#include "core/engine_line_formatter.h"

namespace vesk::core {
namespace {

spdlog::logger *discarding_logger() {
  static auto *logger =
      new spdlog::logger("vesk_engine", std::make_shared<spdlog::sinks::null_sink_mt>());
  logger->set_level(spdlog::level::off);
  return logger;
}

std::atomic<spdlog::logger *> &current_logger() {
  static std::atomic<spdlog::logger *> logger{discarding_logger()};
  return logger;
}

// The sink of the installed logger, for records that skip the logger.
std::atomic<BufferedStderrSink *> &installed_sink() {
  static std::atomic<BufferedStderrSink *> sink{nullptr};
  return sink;
}

std::string lowercase(std::string text) {
  for (auto &c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

spdlog::logger &engine_log() {
  return *current_logger().load(std::memory_order_acquire);
}

bool append_to_installed_sink(spdlog::logger &log, spdlog::level::level_enum level,
                              TextWriter write_text) {
  BufferedStderrSink *const sink = installed_sink().load(std::memory_order_acquire);
  // A logger with a sink added (a test's) hands every record to each.
  const auto &sinks = log.sinks();
  return sink != nullptr && sinks.size() == 1 && sinks.front().get() == sink &&
         sink->append_engine_line(level, write_text);
}

spdlog::level::level_enum log_level_from(const char *filter) {
  if (filter == nullptr) return spdlog::level::info;
  // Accept a plain level ("debug") or a comma-separated list whose bare
  // level wins ("vesk=trace,warn" -> warn).
  auto level = spdlog::level::info;
  std::istringstream directives{std::string(filter)};
  for (std::string directive; std::getline(directives, directive, ',');) {
    directive = lowercase(directive);
    if (directive.find('=') != std::string::npos) continue;
    if (directive == "error")
      level = spdlog::level::err;
    else if (directive == "warn")
      level = spdlog::level::warn;
    else if (directive == "info")
      level = spdlog::level::info;
    else if (directive == "debug")
      level = spdlog::level::debug;
    else if (directive == "trace")
      level = spdlog::level::trace;
    else if (directive == "off")
      level = spdlog::level::off;
  }
  return level;
}

std::optional<std::string> install_logger() {
  static std::once_flag installed;
  bool first = false;
  std::call_once(installed, [&] {
    // Records are collected and written in batches: a system call per
    // record cost a busy service about a tenth of its CPU. Warnings and
    // errors are written at once, and what is left at exit (or quick_exit)
    // is written then.
    auto sink = std::make_shared<BufferedStderrSink>();
    auto *logger = new spdlog::logger("vesk_engine", sink);
    logger->set_formatter(std::make_unique<EngineLineFormatter>());
    logger->set_level(log_level_from(std::getenv("ENGINE_LOG")));
    installed_sink().store(sink.get(), std::memory_order_release);
    current_logger().store(logger, std::memory_order_release);
    std::atexit([] { engine_log().flush(); });
    std::at_quick_exit([] { engine_log().flush(); });
    first = true;
  });
  if (first) return std::nullopt;
  return "attempted to set a logger after the logging system was already initialized";
}

}  // namespace vesk::core
