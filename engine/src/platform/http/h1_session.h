#pragma once

#include <array>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/http/session.h"
#include "platform/http/worker.h"
#include "platform/transport/body_source.h"
#include "platform/transport/request_parser.h"
#include "platform/transport/write_all.h"

namespace vesk::http {

// One HTTP/1.x connection: reads requests one after another, hands each to
// the worker's handler and writes its answer; keeps the connection alive
// between requests when both sides allow it. `Stream` is a TCP stream or a
// TLS stream over one.
template <class Stream>
class H1Session final : public Session, public std::enable_shared_from_this<H1Session<Stream>> {
 public:
  H1Session(Worker &worker, Stream stream, boost::asio::ip::tcp::endpoint peer, bool tls);

  // Serves the connection until it closes.
  boost::asio::awaitable<void> run();

  void shutdown_gracefully() override;
  void close() override;

  // The next piece of the body of request number `request`; an error once
  // that request has been answered.
  boost::asio::awaitable<transport::BodyChunk> read_body(std::uint64_t request);
  // An empty string when the body of request number `request` has no bytes
  // left to read (a request without a body, most of them), without a read.
  std::optional<std::string> take_whole_body(std::uint64_t request) const;

 private:
  boost::asio::awaitable<bool> serve_request(bool first);
  boost::asio::awaitable<bool> wait_for_request(bool first);
  bool parse_buffered_head(boost::system::error_code &error);
  boost::asio::awaitable<boost::system::error_code> read_head();
  boost::asio::awaitable<void> answer_error(unsigned status, const char *text);
  boost::asio::awaitable<transport::BodyChunk> read_body_piece();
  boost::asio::awaitable<void> finish();

  Worker &worker_;
  Stream stream_;
  boost::asio::ip::tcp::endpoint peer_;
  bool tls_;
  boost::beast::flat_buffer buffer_;
  std::optional<transport::RequestParser> parser_;
  // The answer being written: held here, not in the coroutine's frame, so
  // that the frame stays small enough for Asio to recycle.
  std::optional<transport::WriteAtOnce<Stream, std::array<boost::asio::const_buffer, 2>>>
      answer_write_;

  std::uint64_t request_number_ = 0;
  bool body_open_ = false;  // the current request's body may be read
  bool body_done_ = false;  // the current request's body was handed out to its end
  boost::system::error_code body_error_;
  bool read_in_flight_ = false;
  bool continue_pending_ = false;  // "100 Continue" owed before the first body read

  bool idle_ = false;
  bool stopping_ = false;
};

}  // namespace vesk::http
