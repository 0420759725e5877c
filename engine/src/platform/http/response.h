#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/transport/body_source.h"
#include "platform/transport/headers.h"

namespace vesk::http {

// An answer: its body either in memory or streaming.
//
// Framing belongs to the framework: whatever Content-Length and
// Transfer-Encoding fields a handler sets are replaced by a Content-Length
// for the body actually sent (a streamed body of unknown length goes
// chunked on HTTP/1.1, and until the connection closes on HTTP/1.0).
// Exceptions: no length and no body for 1xx and 204; for 304 and for
// answers to HEAD the body is never sent and a Content-Length that the
// handler set is kept (it describes the representation), otherwise the
// body's size is announced.
//
// Connection management belongs to the framework too: on HTTP/1 the fields
// Connection and Keep-Alive of a handler are replaced by the framework's own
// choice; on HTTP/2 the fields Connection, Keep-Alive, Proxy-Connection,
// Transfer-Encoding and Upgrade are dropped and names are sent in lower case.
struct Response {
  unsigned status = 200;
  transport::Headers headers;
  std::string body;
  // A body sent as it is read, instead of `body` (then empty). A read that
  // fails cuts the answer off: HTTP/1 closes the connection before the
  // body's end, HTTP/2 resets the stream.
  std::shared_ptr<transport::BodySource> streamed_body;
  // The streamed body's length, when known before it is read.
  std::optional<std::uint64_t> streamed_length;

  // An answer with a body and its Content-Type.
  static Response text(unsigned status, std::string body,
                       std::string content_type = "text/plain; charset=utf-8");
};

}  // namespace vesk::http
