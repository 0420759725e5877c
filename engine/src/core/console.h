#pragma once

#include <string_view>

namespace vesk::core {

// Writes one whole line to standard output. Lines from different threads
// never interleave. When standard output is not a terminal the line is
// flushed shortly after, not at once, so a busy service does not pay a
// system call per line.
void console_line(std::string_view line) noexcept;

}  // namespace vesk::core
