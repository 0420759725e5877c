#include "platform/http/response_framing.h"

#include <string>

namespace vesk::http {

bool frame_response(Response &response, bool head_request, bool http2) {
  Headers &headers = response.headers;
  headers.remove("Transfer-Encoding");
  headers.remove("Connection");
  headers.remove("Keep-Alive");
  if (http2) {
    headers.remove("Proxy-Connection");
    headers.remove("Upgrade");
  }
  const unsigned status = response.status;
  if (status < 200 || status == 204) {
    headers.remove("Content-Length");
    response.body.clear();
    return false;
  }
  if (head_request || status == 304) {
    if (!headers.contains("Content-Length") && status != 304) {
      headers.set("Content-Length", std::to_string(response.body.size()));
    }
    response.body.clear();
    return false;
  }
  headers.set("Content-Length", std::to_string(response.body.size()));
  return true;
}

}  // namespace vesk::http
