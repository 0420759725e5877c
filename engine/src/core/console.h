#pragma once

#include <initializer_list>
#include <string_view>

namespace vesk::core {

// Writes one whole line to standard output. Lines from different threads
// never interleave. When standard output is not a terminal the line is
// flushed shortly after, not at once, so a busy service does not pay a
// system call per line.
void console_line(std::string_view line) noexcept;
// The same for a line made of parts, written one after another.
void console_line(std::initializer_list<std::string_view> parts) noexcept;

}  // namespace vesk::core
