#pragma once

#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <string>

#include "platform/transport/body_source.h"

namespace vesk::transport {

// How an HTTP/1 answer's body is delimited on the wire.
enum class H1Framing {
  length,   // the head carries Content-Length
  chunked,  // the head carries Transfer-Encoding: chunked
  close,    // the end of the connection ends the body (HTTP/1.0 without a length)
};

// Writes an answer's `head` and then its body as it is read from `body`,
// framed as told. When the length is known the head goes out with the first
// piece, so a small answer takes one write. Each write has `write_deadline`.
// Returns false when the answer could not be completed (a write failed, or
// the body broke off: it is then cut short, without its last chunk), and the
// caller must close the connection. Used by both servers' HTTP/1 sessions,
// over a TCP or a TLS stream.
template <class Stream>
boost::asio::awaitable<bool> write_h1_answer(Stream &stream, std::string head, BodySource &body,
                                             H1Framing framing,
                                             std::chrono::milliseconds write_deadline);

}  // namespace vesk::transport
