#include "platform/http/response_framing.h"

#include <string>

namespace vesk::http {

bool frame_response(Response &response, bool head_request, bool http2) {
  transport::Headers &headers = response.headers;
  headers.remove("Transfer-Encoding");
  headers.remove("Connection");
  headers.remove("Keep-Alive");
  if (http2) {
    headers.remove("Proxy-Connection");
    headers.remove("Upgrade");
  }
  const bool streamed = response.streamed_body != nullptr;
  const std::optional<std::uint64_t> length =
      streamed ? response.streamed_length : std::optional<std::uint64_t>(response.body.size());
  const unsigned status = response.status;
  const bool body_allowed = status >= 200 && status != 204;
  if (!body_allowed || head_request || status == 304) {
    if (!body_allowed) {
      headers.remove("Content-Length");
    } else if (!headers.contains("Content-Length") && status != 304 && length) {
      headers.set("Content-Length", std::to_string(*length));
    }
    response.body.clear();
    response.streamed_body.reset();
    return false;
  }
  if (length) {
    headers.set("Content-Length", std::to_string(*length));
  } else {
    headers.remove("Content-Length");
  }
  return true;
}

}  // namespace vesk::http
