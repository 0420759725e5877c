#pragma once

#include <fmt/compile.h>
#include <spdlog/spdlog.h>

#include <optional>
#include <string>

namespace vesk::core {

// The engine's process-wide logger. Until install_logger succeeds it discards
// every record.
spdlog::logger &engine_log();

// Writes a record whose text a compiled format makes, as in
//   log_compiled(spdlog::level::info, FMT_COMPILE("response: {}"), status);
// The format is read when the engine is built rather than for each record:
// for the records every request writes. Nothing is made when the level is
// off.
template <class Format, class... Args>
void log_compiled(spdlog::level::level_enum level, const Format &format, const Args &...args) {
  spdlog::logger &log = engine_log();
  if (!log.should_log(level)) return;
  spdlog::memory_buf_t text;
  fmt::format_to(fmt::appender(text), format, args...);
  log.log(level, spdlog::string_view_t(text.data(), text.size()));
}

// Installs the logger on standard error with the filter from ENGINE_LOG
// (default "info"). Records reach standard error within a few milliseconds,
// warnings and errors at once, and the rest at exit or on
// engine_log().flush(). Succeeds only once per process; later calls return the
// reason they failed.
std::optional<std::string> install_logger();

// The level that an ENGINE_LOG value asks for; "info" when the value is unset
// or names no level.
spdlog::level::level_enum log_level_from(const char *filter);

}  // namespace vesk::core
