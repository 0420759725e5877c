#pragma once

namespace vesk::transport {

enum class HttpVersion { http_1_0, http_1_1, http_2 };

// The text of a version as in an HTTP/1 request line: "HTTP/1.0",
// "HTTP/1.1", "HTTP/2.0".
const char *version_text(HttpVersion version);

}  // namespace vesk::transport
