#pragma once

#include <fmt/compile.h>
#include <spdlog/spdlog.h>

#include <optional>
#include <string>

#include "core/buffered_stderr_sink.h"

namespace vesk::core {

// The engine's process-wide logger. Until install_logger succeeds it discards
// every record.
spdlog::logger &engine_log();

// Appends a record to the installed logger's sink directly, as
// BufferedStderrSink::append_engine_line does, when `log` is the installed
// logger and that sink its only one; false otherwise.
bool append_to_installed_sink(spdlog::logger &log, spdlog::level::level_enum level,
                              TextWriter write_text);

// Writes a record whose text `write_text(dest)` appends to a buffer. When
// the installed logger writes it, the text is made in its line in the sink's
// buffer, copied nowhere else: for the records every request writes.
// Nothing is made when the level is off.
template <class Write>
void log_written(spdlog::level::level_enum level, Write &&write_text) {
  spdlog::logger &log = engine_log();
  if (!log.should_log(level)) return;
  if (append_to_installed_sink(log, level, TextWriter(write_text))) return;
  spdlog::memory_buf_t text;
  write_text(text);
  log.log(level, spdlog::string_view_t(text.data(), text.size()));
}

// Writes a record whose text a compiled format makes, as in
//   log_compiled(spdlog::level::info, FMT_COMPILE("response: {}"), status);
// The format is read when the engine is built rather than for each record.
template <class Format, class... Args>
void log_compiled(spdlog::level::level_enum level, const Format &format, const Args &...args) {
  log_written(level, [&](spdlog::memory_buf_t &dest) {
    fmt::format_to(fmt::appender(dest), format, args...);
  });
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
