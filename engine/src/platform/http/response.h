#pragma once

#include <string>

#include "platform/http/headers.h"

namespace vesk::http {

// An answer, buffered whole.
//
// Framing belongs to the framework: whatever Content-Length and
// Transfer-Encoding fields a handler sets are replaced by a Content-Length
// for the body actually sent. Exceptions: no length and no body for 1xx and
// 204; for 304 and for answers to HEAD the body is never sent and a
// Content-Length that the handler set is kept (it describes the
// representation), otherwise the body's size is announced.
//
// Connection management belongs to the framework too: on HTTP/1 the fields
// Connection and Keep-Alive of a handler are replaced by the framework's own
// choice; on HTTP/2 the fields Connection, Keep-Alive, Proxy-Connection,
// Transfer-Encoding and Upgrade are dropped and names are sent in lower case.
struct Response {
  unsigned status = 200;
  Headers headers;
  std::string body;

  // An answer with a body and its Content-Type.
  static Response text(unsigned status, std::string body,
                       std::string content_type = "text/plain; charset=utf-8");
};

}  // namespace vesk::http
