#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/buffer_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "platform/transport/stream_types.h"

namespace vesk::transport {

using ResponseParser = boost::beast::http::response_parser<boost::beast::http::buffer_body>;

// One kept-alive HTTP/1.1 connection to an origin, plain or TLS. Used by one
// request at a time, on the event loop that opened it.
class OriginConnection {
 public:
  virtual ~OriginConnection() = default;

  virtual boost::asio::awaitable<boost::system::error_code> write(std::string_view bytes) = 0;
  virtual boost::asio::awaitable<boost::system::error_code> read_header(ResponseParser &parser) = 0;
  // Reads and parses what has arrived; the body bytes land in the parser's
  // buffer. "need_buffer" is no failure.
  virtual boost::asio::awaitable<boost::system::error_code> read_some(ResponseParser &parser) = 0;

  // Deadline of every operation from now on.
  virtual void expires_after(std::chrono::milliseconds timeout) = 0;
  virtual bool is_open() const = 0;
  // Whether the origin closed (or wrote to) the connection while it sat
  // idle, so it cannot carry a new request. One system call.
  virtual bool stale() const = 0;
  // Lets go of the read buffer when it holds no bytes: while the connection
  // sits idle, and between the reads of a body that waits for its client.
  virtual void shed_buffers() = 0;

  // The pool this connection belongs in (scheme, host, port).
  std::string origin_key;
  // When an idle connection stops being worth a try.
  std::chrono::steady_clock::time_point idle_until;

 protected:
  boost::beast::flat_buffer buffer_;
};

std::shared_ptr<OriginConnection> make_origin_connection(TcpStream stream, std::string origin_key);
std::shared_ptr<OriginConnection> make_origin_connection(TlsStream stream, std::string origin_key);

}  // namespace vesk::transport
