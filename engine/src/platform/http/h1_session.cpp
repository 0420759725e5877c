#include "platform/http/h1_session.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "core/logger.h"
#include "platform/http/dispatch.h"
#include "platform/http/request_target.h"
#include "platform/http/response_framing.h"
#include "platform/transport/body_source.h"
#include "platform/transport/drain_socket.h"
#include "platform/transport/h1_answer_writer.h"
#include "platform/transport/http_error.h"
#include "platform/transport/stream_types.h"
#include "platform/transport/wire_format.h"
#include "platform/transport/write_all.h"

namespace vesk::http {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
constexpr auto kUseTuple = asio::as_tuple(asio::use_awaitable);
constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
// The room of one read from the client.
constexpr std::size_t kRead = 4096;
// The largest piece of a request body handed on at once.
constexpr std::size_t kBodyPiece = 16 * 1024;
// The longest body that is copied behind its head to go in one write.
constexpr std::uint64_t kShortBody = 16 * 1024;

// The body of one request on an HTTP/1 connection; it keeps the session
// object alive so a reader that outlives the handler fails cleanly.
template <class Stream>
class H1Body final : public transport::BodySource {
 public:
  H1Body(std::shared_ptr<H1Session<Stream>> session, std::uint64_t request)
      : session_(std::move(session)), request_(request) {}

  asio::awaitable<transport::BodyChunk> read() override { return session_->read_body(request_); }
  std::optional<std::string> take_whole() override { return session_->take_whole_body(request_); }

 private:
  std::shared_ptr<H1Session<Stream>> session_;
  std::uint64_t request_;
};

bool is_parse_error(const boost::system::error_code &error) {
  return error.category() == bhttp::make_error_code(bhttp::error::bad_target).category() &&
         error != bhttp::error::end_of_stream && error != bhttp::error::partial_message;
}

boost::system::error_code body_read_error(const boost::system::error_code &error) {
  if (error == beast::error::timeout) return transport::http_error::body_read_timeout;
  if (is_parse_error(error)) return transport::http_error::malformed_body;
  return transport::http_error::client_gone;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return transport::header_name_equals(a, b);
}

asio::awaitable<void> close_tls(transport::PlainStream &) {
  co_return;
}

// Sends the TLS close_notify without waiting for the client's.
asio::awaitable<void> close_tls(transport::TlsStream &stream) {
  SSL_set_shutdown(stream.native_handle(), SSL_RECEIVED_SHUTDOWN);
  co_await stream.async_shutdown(kUseTuple);
}

}  // namespace

template <class Stream>
H1Session<Stream>::H1Session(Worker &worker, Stream stream, asio::ip::tcp::endpoint peer, bool tls)
    : worker_(worker), stream_(std::move(stream)), peer_(std::move(peer)), tls_(tls) {}

template <class Stream>
asio::awaitable<void> H1Session<Stream>::run() {
  auto self = this->shared_from_this();
  SessionRegistration registration(worker_, *this);
  for (bool first = true;; first = false) {
    if (!co_await serve_request(first)) break;
  }
  co_await finish();
}

template <class Stream>
void H1Session<Stream>::shutdown_gracefully() {
  stopping_ = true;
  if (idle_) close();
}

template <class Stream>
void H1Session<Stream>::close() {
  beast::get_lowest_layer(stream_).close();
}

template <class Stream>
asio::awaitable<bool> H1Session<Stream>::wait_for_request(bool first) {
  idle_ = true;
  if (stopping_) co_return false;
  auto &tcp = beast::get_lowest_layer(stream_);
  if (buffer_.size() == 0) {
    const ServerOptions &options = worker_.options();
    tcp.expires_after(first ? options.deadlines.request_head : options.deadlines.idle_keep_alive);
    auto [error, bytes] = co_await stream_.async_read_some(buffer_.prepare(kRead), kUseTuple);
    if (error) co_return false;
    buffer_.commit(bytes);
  }
  idle_ = false;
  co_return !stopping_;
}

// Most requests arrive whole in the first read: parsing their head here
// saves a round through the event loop. False when more bytes are needed;
// true with `error` set when the head cannot be valid.
template <class Stream>
bool H1Session<Stream>::parse_buffered_head(boost::system::error_code &error) {
  while (buffer_.size() != 0 && !parser_->is_header_done()) {
    const std::size_t used = parser_->put(buffer_.data(), error);
    buffer_.consume(used);
    if (error == bhttp::error::need_more) {
      error = {};
      return false;
    }
    if (error) return true;
  }
  return parser_->is_header_done();
}

// Reads until the head is whole.
template <class Stream>
asio::awaitable<boost::system::error_code> H1Session<Stream>::read_head() {
  boost::system::error_code error;
  while (!parse_buffered_head(error)) {
    auto [read_error, bytes] = co_await stream_.async_read_some(buffer_.prepare(kRead), kUseTuple);
    if (read_error == asio::error::eof) {
      parser_->put_eof(error);
      co_return error;
    }
    if (read_error) co_return read_error;
    buffer_.commit(bytes);
  }
  co_return error;
}

template <class Stream>
asio::awaitable<bool> H1Session<Stream>::serve_request(bool first) {
  const ServerOptions &options = worker_.options();
  parser_.emplace();
  parser_->header_limit(options.max_header_bytes);
  if (!co_await wait_for_request(first)) co_return false;

  auto &tcp = beast::get_lowest_layer(stream_);
  boost::system::error_code error;
  if (!parse_buffered_head(error)) {
    tcp.expires_after(options.deadlines.request_head);
    error = co_await read_head();
  }
  if (error == bhttp::error::header_limit) {
    co_await answer_error(431, "Request Header Fields Too Large");
    co_return false;
  }
  if (is_parse_error(error)) {
    co_await answer_error(400, "Bad Request");
    co_return false;
  }
  if (error) co_return false;
  tcp.expires_never();

  Request request;
  // The parser is made anew for the next request: what it holds moves.
  request.method = std::move(parser_->method);
  request.target = std::move(parser_->target);
  request.version =
      parser_->version == 10 ? transport::HttpVersion::http_1_0 : transport::HttpVersion::http_1_1;
  request.scheme = tls_ ? "https" : "http";
  request.peer = peer_;
  continue_pending_ = false;
  request.headers = std::move(parser_->headers);
  request.headers.remove_if([&](const transport::HeaderField &field) {
    if (!equals_ignoring_case(field.name, "Expect") ||
        !equals_ignoring_case(field.value, "100-continue")) {
      return false;
    }
    continue_pending_ = parser_->version >= 11;
    return true;
  });
  if (!parse_request_target(request)) {
    co_await answer_error(400, "Bad Request");
    co_return false;
  }

  ++request_number_;
  body_open_ = true;
  body_done_ = parser_->is_done();
  body_error_ = {};
  // Most requests have no body: they share one that holds nothing.
  request.body = body_done_
                     ? transport::empty_body()
                     : std::make_shared<H1Body<Stream>>(this->shared_from_this(), request_number_);

  Response response = co_await dispatch(worker_.handler(), request);
  body_open_ = false;

  bool keep_alive = parser_->keep_alive() && !stopping_ && body_done_ && !read_in_flight_;
  const bool send_body = frame_response(response, request.method == "HEAD", false);
  const int version = parser_->version == 10 ? 10 : 11;
  const bool streamed = send_body && response.streamed_body;
  auto framing = transport::H1Framing::length;
  if (streamed && !response.streamed_length) {
    if (version == 11) {
      framing = transport::H1Framing::chunked;
      response.headers.add("Transfer-Encoding", "chunked");
    } else {
      framing = transport::H1Framing::close;
      keep_alive = false;
    }
  }
  if (version == 10 && keep_alive) response.headers.add("Connection", "keep-alive");
  if (version == 11 && !keep_alive) response.headers.add("Connection", "close");
  // A short streamed body of known length leaves with the head.
  const std::size_t body_room =
      streamed && framing == transport::H1Framing::length &&
              response.streamed_length.value_or(kShortBody + 1) <= kShortBody
          ? static_cast<std::size_t>(*response.streamed_length)
          : 0;
  std::string head =
      transport::response_head(version, response.status, response.headers, body_room);
  if (streamed) {
    const bool complete = co_await transport::write_h1_answer(
        stream_, std::move(head), *response.streamed_body, framing, options.deadlines.body_write);
    co_return complete &&keep_alive;
  }
  const std::array<asio::const_buffer, 2> message{
      asio::buffer(head), send_body ? asio::buffer(response.body) : asio::const_buffer()};
  tcp.expires_after(options.deadlines.body_write);
  // Most answers go at once, with no coroutine of the write's own.
  answer_write_.emplace(stream_, message);
  error = answer_write_->error();
  // (An if, not a conditional expression: GCC 12 may run a co_await in
  // one even when the condition picks the other side.)
  if (!answer_write_->done()) error = std::get<0>(co_await answer_write_->finish());
  co_return !error && keep_alive;
}

template <class Stream>
asio::awaitable<void> H1Session<Stream>::answer_error(unsigned status, const char *text) {
  Response response = Response::text(status, text);
  frame_response(response, false, false);
  response.headers.add("Connection", "close");
  const std::string message =
      transport::response_head(11, status, response.headers) + response.body;
  beast::get_lowest_layer(stream_).expires_after(worker_.options().deadlines.body_write);
  co_await asio::async_write(stream_, asio::buffer(message), kUseTuple);
}

template <class Stream>
asio::awaitable<transport::BodyChunk> H1Session<Stream>::read_body(std::uint64_t request) {
  transport::BodyChunk chunk;
  if (request != request_number_ || !body_open_) {
    chunk.error = transport::http_error::request_finished;
  } else if (body_error_) {
    chunk.error = body_error_;
  } else if (body_done_) {
    chunk.end = true;
  } else if (read_in_flight_) {
    chunk.error = asio::error::in_progress;
  } else {
    read_in_flight_ = true;
    chunk = co_await read_body_piece();
    read_in_flight_ = false;
  }
  co_return chunk;
}

template <class Stream>
std::optional<std::string> H1Session<Stream>::take_whole_body(std::uint64_t request) const {
  if (request != request_number_ || !body_open_ || body_error_ || !body_done_) return std::nullopt;
  return std::string();
}

template <class Stream>
asio::awaitable<transport::BodyChunk> H1Session<Stream>::read_body_piece() {
  transport::BodyChunk chunk;
  auto &tcp = beast::get_lowest_layer(stream_);
  if (continue_pending_) {
    continue_pending_ = false;
    tcp.expires_after(worker_.options().deadlines.body_write);
    auto [error, ignored] = co_await asio::async_write(stream_, asio::buffer(kContinue), kUseTuple);
    if (error) {
      body_error_ = transport::http_error::client_gone;
      chunk.error = body_error_;
      co_return chunk;
    }
  }
  // The piece takes what has arrived once something has: a body of
  // declared length gets a piece no larger than what is left of it.
  const std::size_t size = parser_->next_piece_size(kBodyPiece);
  std::string piece(size, '\0');
  parser_->body_data = piece.data();
  parser_->body_room = size;
  boost::system::error_code error;
  while (!parser_->is_done()) {
    if (buffer_.size() != 0) {
      buffer_.consume(parser_->put(buffer_.data(), error));
      if (error == bhttp::error::need_more || error == bhttp::error::need_buffer) error = {};
      if (error || parser_->body_room != size || parser_->is_done()) break;
    }
    tcp.expires_after(worker_.options().deadlines.body_read);
    auto [read_error, bytes] = co_await stream_.async_read_some(buffer_.prepare(kRead), kUseTuple);
    if (read_error == asio::error::eof) {
      parser_->put_eof(error);
      break;
    }
    error = read_error;
    if (error) break;
    buffer_.commit(bytes);
  }
  parser_->body_data = nullptr;
  if (error) {
    body_error_ = body_read_error(error);
    chunk.error = body_error_;
    co_return chunk;
  }
  tcp.expires_never();
  body_done_ = parser_->is_done();
  piece.resize(size - parser_->body_room);
  // A piece that waits for its reader keeps no more room than it fills.
  if (piece.size() < size / 4) piece.shrink_to_fit();
  chunk.data = std::move(piece);
  chunk.end = chunk.data.empty();
  co_return chunk;
}

template <class Stream>
asio::awaitable<void> H1Session<Stream>::finish() {
  auto &tcp = beast::get_lowest_layer(stream_);
  if (!tcp.socket().is_open()) co_return;
  tcp.expires_after(std::chrono::seconds(1));
  co_await close_tls(stream_);
  // Drain what the client still sends so closing does not reset the
  // connection under the answer it has yet to read.
  boost::system::error_code ignored;
  tcp.socket().shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
  co_await transport::drain_socket(tcp.socket(), 256 * 1024, std::chrono::seconds(1));
  tcp.close();
}

template class H1Session<transport::PlainStream>;
template class H1Session<transport::TlsStream>;

}  // namespace vesk::http
