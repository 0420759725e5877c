#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vesk::web_server {

// The outcome of decompressing a gzip stream.
struct Gunzipped {
  // The decompressed bytes; none when the data is not gzip, is damaged,
  // ends early, or decompresses to more than the limit.
  std::optional<std::string> text;
  // Set when the limit was what stopped it.
  bool too_large = false;
};

// Decompresses a complete gzip stream (one or more members), stopping as
// soon as the output would pass `limit` bytes (a gzip bomb costs no more
// memory than the limit).
Gunzipped gunzip(std::string_view compressed, std::size_t limit);

}  // namespace vesk::web_server
