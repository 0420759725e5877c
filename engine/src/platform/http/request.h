#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/transport/body_source.h"
#include "platform/transport/headers.h"
#include "platform/transport/http_version.h"

namespace vesk::http {

// An incoming request as a handler sees it. The head is complete; the body
// streams through `body`.
struct Request {
  // The method exactly as received, e.g. "GET".
  std::string method;
  // The request target exactly as received (HTTP/2: the :path pseudo-header),
  // e.g. "/a/b?x=1" or, in absolute form, "http://host:8080/a?x".
  std::string target;
  // "https" on a TLS listener, "http" otherwise (HTTP/2: :scheme).
  std::string scheme;
  // The authority (host[:port]) of an absolute-form target or of HTTP/2's
  // :authority; empty when the request carries none (origin-form HTTP/1).
  // The Host header stays in `headers`.
  std::string authority;
  // The path of the target without its query, as received (not
  // percent-decoded); "/" when the target has none.
  std::string path;
  // The query after the first "?", without the "?"; absent when the target
  // has no "?", empty when it ends in "?".
  std::optional<std::string> query;
  // Every header field in arrival order. The framework keeps the fields it
  // acts on itself out of this list: HTTP/1 "Expect: 100-continue" (answered
  // when the handler first reads the body), and HTTP/2 pseudo-headers.
  // Several HTTP/2 "cookie" fields arrive as separate fields, in order.
  transport::Headers headers;
  // The client's address.
  boost::asio::ip::tcp::endpoint peer;
  transport::HttpVersion version = transport::HttpVersion::http_1_1;
  // Values of the route's {name} segments, percent-decoded (see Router).
  std::map<std::string, std::string> route_params;
  // The request body; never null. A request without a body yields the end
  // at once. The handler may hand this pointer to a task of its own that
  // outlives the handler call; reads then fail once the connection is gone.
  // The framework honours HTTP/2 flow control: the client may send only as
  // much as has been read, so a slow reader throttles the client.
  std::shared_ptr<transport::BodySource> body;
  // A flag that turns true once the client has given up on the request:
  // HTTP/2 only, where a stream the client resets or a connection that goes
  // away says so; null on HTTP/1, where nothing does until the answer is
  // written. Valid while the handler runs.
  const bool *client_gone = nullptr;

  // The request line as in an HTTP/1 access log: "GET /a?b HTTP/1.1".
  std::string request_line() const;
};

}  // namespace vesk::http
