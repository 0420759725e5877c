#pragma once

#include <string>
#include <string_view>

namespace vesk::bridge {

// Decodes bytes as UTF-8, replacing each maximal invalid subsequence with
// U+FFFD (the Unicode "substitution of maximal subparts" practice).
std::string repair_utf8(std::string_view bytes);

}  // namespace vesk::bridge
