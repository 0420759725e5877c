#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vesk::web_server {

// The "charset" parameter of a Content-Type value, unquoted; none when absent.
std::optional<std::string> charset_of(std::string_view content_type);

// Decodes `body` to UTF-8 text. A leading byte-order mark (UTF-8, UTF-16LE,
// UTF-16BE) decides the encoding and is dropped; otherwise `charset` does,
// UTF-8 when it is absent or unknown. Undecodable bytes become U+FFFD.
std::string decode_to_utf8(std::string_view body, std::optional<std::string_view> charset);

}  // namespace vesk::web_server
