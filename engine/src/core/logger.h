#pragma once

#include <spdlog/spdlog.h>

#include <optional>
#include <string>

namespace vesk::core {

// The engine's process-wide logger. Until install_logger succeeds it discards
// every record.
spdlog::logger &engine_log();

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
