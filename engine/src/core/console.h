#pragma once

#include <string_view>

namespace vesk::core {

// Writes one whole line to standard output. Lines from different threads
// never interleave.
void console_line(std::string_view line) noexcept;

}  // namespace vesk::core
