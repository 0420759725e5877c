#include "platform/http/response_framing.h"

#include <string>
#include <string_view>

namespace vesk::http {

bool frame_response(Response &response, bool head_request, bool http2) {
  transport::Headers &headers = response.headers;
  // The connection's own fields, which the server writes itself, in one pass.
  headers.remove_if([http2](const transport::HeaderField &field) {
    const std::string_view name = field.name;
    using transport::header_name_equals;
    return header_name_equals(name, "Transfer-Encoding") ||
           header_name_equals(name, "Connection") || header_name_equals(name, "Keep-Alive") ||
           (http2 &&
            (header_name_equals(name, "Proxy-Connection") || header_name_equals(name, "Upgrade")));
  });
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
