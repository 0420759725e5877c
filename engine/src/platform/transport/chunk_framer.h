#pragma once

#include <string>
#include <string_view>

namespace vesk::transport {

// HTTP/1.1 chunked transfer coding, as the servers write answers and the
// origin client writes request bodies.

// Appends one chunk: its size in hexadecimal, the data and the line ends.
// Empty data appends nothing (an empty chunk would end the body).
void append_chunk(std::string &out, std::string_view data);

// The chunk that ends a chunked body, without trailers.
inline constexpr std::string_view kLastChunk = "0\r\n\r\n";

}  // namespace vesk::transport
