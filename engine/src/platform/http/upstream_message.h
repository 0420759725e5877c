#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/http/body_source.h"
#include "platform/http/headers.h"

namespace vesk::http {

// A request for the UpstreamClient.
struct UpstreamRequest {
  std::string method = "GET";
  // An absolute "http://" or "https://" URL; its path and query are sent as
  // the request target.
  std::string url;
  // Sent in order, repeats kept. The Host field is sent as given; when none
  // is given, one is made from the URL. Connection-level fields (Connection,
  // Keep-Alive, Proxy-Connection, Transfer-Encoding, TE, Upgrade,
  // HTTP2-Settings, Expect)
  // are replaced by the client's own. A Content-Length field is kept and the
  // body is then sent with exactly that length.
  Headers headers;
  // The body, streamed up chunk by chunk; null for none. Without a
  // Content-Length field it is sent chunked. A body read error aborts the
  // request.
  std::shared_ptr<BodySource> body;
};

// The upstream's answer, read whole.
struct UpstreamResponse {
  unsigned status = 0;
  std::string reason;
  // Every field in arrival order, repeats kept, names as received. Framing
  // fields (Content-Length, Transfer-Encoding) describe the upstream's
  // framing, not `body`.
  Headers headers;
  // The body after transfer decoding (a Content-Encoding is left as is).
  std::string body;
};

// Either an answer or the reason there is none.
struct UpstreamResult {
  // Present when an answer was read completely.
  std::optional<UpstreamResponse> response;
  // A readable description of the failure when `response` is empty, e.g.
  // "connection refused (127.0.0.1:1234)".
  std::string error;

  bool ok() const { return response.has_value(); }
};

}  // namespace vesk::http
