#pragma once

#include <boost/system/error_code.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/transport/body_source.h"
#include "platform/transport/headers.h"
#include "platform/transport/http_version.h"

namespace vesk::transport {

// The largest piece an answer's body hands on at once, by the client that
// takes it. An HTTP/1 connection writes each piece as it comes: large pieces
// mean fewer reads and writes, and over TLS several records leave in one
// transmission. An HTTP/2 stream may queue its pieces under flow control,
// and with hundreds of streams in flight each piece is memory held.
inline constexpr std::size_t kWrittenBodyPiece = 64 * 1024;
inline constexpr std::size_t kQueuedBodyPiece = 16 * 1024;

constexpr std::size_t body_piece_for(HttpVersion client) {
  return client == HttpVersion::http_2 ? kQueuedBodyPiece : kWrittenBodyPiece;
}

// A request for the OriginClient.
struct OriginRequest {
  std::string method = "GET";
  // An absolute "http://" or "https://" URL; its path and query are sent as
  // the request target.
  std::string url;
  // Sent in order, repeats kept, names as given. The fields that describe
  // one connection are replaced by the client's own. A Host field is sent as
  // given; without one, one is made from the URL. A Content-Length field
  // frames the body, which must then have exactly that length.
  Headers headers;
  // Streamed up as it is read; null for none. Without a Content-Length
  // field an HTTP/1.1 origin gets it chunked.
  std::shared_ptr<BodySource> body;
  // See body_piece_for(); pieces of an answer from an HTTP/2 origin are its
  // DATA frames.
  std::size_t largest_body_piece = kQueuedBodyPiece;
  // A flag that turns true once nobody waits for the answer any more (the
  // browser reset its HTTP/2 stream or closed the connection); null when the
  // caller cannot tell. Read before the request takes a connection and
  // before it is sent: a request given up while it waited for room is not
  // sent, and the connection it got goes to the next request. It must
  // outlive the send.
  const bool *abandoned = nullptr;
};

// An origin's answer while it streams: the head is complete, the body
// arrives through `body`.
struct OriginAnswer {
  unsigned status = 502;
  std::string reason;
  // The end-to-end fields in arrival order, repeats kept, names as received
  // (HTTP/2: lower case).
  Headers headers;
  // The body length the origin announced, when it did.
  std::optional<std::uint64_t> content_length;
  // Null when the answer has no body (HEAD, 204, 304, or empty). Reading it
  // to its end gives the connection back to the pool; dropping it earlier
  // closes the connection (HTTP/2: resets the stream).
  std::shared_ptr<BodySource> body;

  // Why there is no answer, for logs and error pages, e.g. "connection
  // refused (http://127.0.0.1:1234)"; empty when there is one.
  std::string error;
  // What failed: the request body's own read error (so a caller can tell a
  // broken request from a broken origin), http_error::loop_refused, or the
  // network error toward the origin.
  boost::system::error_code failure;

  bool ok() const { return error.empty(); }
};

}  // namespace vesk::transport
