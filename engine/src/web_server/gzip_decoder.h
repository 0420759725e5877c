#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vesk::web_server {

// Decompresses a complete gzip stream (one or more members). None when the
// data is not gzip, is damaged or ends early.
std::optional<std::string> gunzip(std::string_view compressed);

}  // namespace vesk::web_server
