#pragma once

#include <string_view>

namespace vesk::web_server {

// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or
// code points above U+10FFFF).
bool is_valid_utf8(std::string_view text);

// True when every byte is visible ASCII, a space or a tab: what a header
// value must be to be read as text.
bool is_visible_ascii(std::string_view text);

}  // namespace vesk::web_server
