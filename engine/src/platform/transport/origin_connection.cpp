#include "platform/transport/origin_connection.h"

#include <openssl/ssl.h>
#include <sys/socket.h>

#include <algorithm>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/http/error.hpp>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <type_traits>

#include "platform/transport/write_all.h"

namespace vesk::transport {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);
// Room for one plain read: an answer head, or a piece of a body (a body's
// reads may ask for more, see OriginRequest::largest_body_piece).
constexpr std::size_t kReadRoom = 16 * 1024;
// Room for one TLS read. OpenSSL decrypts a whole record into its own buffer
// and hands out what fits; the rest waits there for the next read, which
// makes no system call for it. Most answer heads fit, and a short answer
// with its body.
constexpr std::size_t kTlsReadRoom = 4 * 1024;
// The least and most one read asks for.
constexpr std::size_t kLeastRead = 512;
constexpr std::size_t kMostRead = 64 * 1024;

template <class Stream>
class StreamConnection final : public OriginConnection {
 public:
  StreamConnection(Stream stream, std::string key) : stream_(std::move(stream)) {
    origin_key = std::move(key);
    // OpenSSL keeps its record buffers between the records of a busy origin
    // connection instead of asking malloc for 33 KiB each request;
    // shed_buffers lets them go when the connection waits on a client or
    // sits idle past the pool's warm connections. The limit of open connections
    // per origin bounds what busy ones hold.
    if constexpr (std::is_same_v<Stream, TlsStream>) {
      SSL_clear_mode(stream_.native_handle(), SSL_MODE_RELEASE_BUFFERS);
    }
  }

  bool start_write(std::string_view bytes, boost::system::error_code &error) override {
    write_.emplace(stream_, asio::buffer(bytes));
    error = write_->error();
    return write_->done();
  }

  asio::awaitable<WriteResult> finish_write() override { return write_->finish(); }

  // Parses what the buffer holds and reads until the head is whole. Most
  // heads come in one read.
  asio::awaitable<boost::system::error_code> read_header(ResponseParser &parser,
                                                         std::size_t room) override {
    make_room(room);
    read_ahead(true);
    boost::system::error_code ec;
    while (!parser.is_header_done()) {
      if (buffer_.size() != 0) {
        buffer_.consume(parser.put(buffer_.data(), ec));
        if (ec != beast::http::error::need_more) {
          if (ec) co_return ec;
          continue;
        }
        ec = {};
      }
      const std::size_t free = buffer_.capacity() - buffer_.size();
      const std::size_t size = std::clamp<std::size_t>(free, kLeastRead, kMostRead);
      auto [read_error, n] = co_await stream_.async_read_some(buffer_.prepare(size), kTuple);
      if (read_error == asio::error::eof) {
        // A head cut short is a partial message; no answer at all, the end
        // of the stream.
        parser.put_eof(ec);
        co_return ec;
      }
      if (read_error) co_return read_error;
      buffer_.commit(n);
    }
    co_return ec;
  }

  // Parses what the buffer holds, reading when that brings no body bytes
  // and does not end the answer.
  asio::awaitable<boost::system::error_code> read_some(ResponseParser &parser,
                                                       std::size_t room) override {
    if (buffer_.size() == 0 && parser.body_room > 0 && parser.is_header_done() &&
        !parser.chunked()) {
      co_return co_await read_body_directly(parser);
    }
    make_room(room);
    for (;;) {
      if (buffer_.size() != 0) {
        const std::size_t room_before = parser.body_room;
        boost::system::error_code ec;
        buffer_.consume(parser.put(buffer_.data(), ec));
        if (ec == beast::http::error::need_buffer) co_return boost::system::error_code();
        if (ec != beast::http::error::need_more) co_return ec;
        if (parser.body_room != room_before) co_return boost::system::error_code();
      }
      const std::size_t free = buffer_.capacity() - buffer_.size();
      const std::size_t size = std::clamp<std::size_t>(free, kLeastRead, kMostRead);
      auto [read_error, n] = co_await stream_.async_read_some(buffer_.prepare(size), kTuple);
      if (read_error == asio::error::eof) {
        boost::system::error_code ec;
        parser.put_eof(ec);
        co_return ec;
      }
      if (read_error) co_return read_error;
      buffer_.commit(n);
    }
  }

  bool has_bytes_at_hand(std::size_t room) const override {
    if constexpr (std::is_same_v<Stream, TlsStream>) {
      // A TLS read opens one record at a time: what else has come waits in
      // OpenSSL or in the socket. Read record by record, the next record is
      // only opened when the room can take one as large as the last: one it
      // cannot take would stay in a record buffer, half read.
      if (record_by_record_ && room < last_record_ &&
          SSL_has_pending(stream_.native_handle()) != 1) {
        return false;
      }
      return stream_.has_bytes_at_hand();
    } else {
      // A plain read takes all the socket holds, up to its room.
      return false;
    }
  }

  void read_record_by_record(bool on) override { record_by_record_ = on; }

  void expires_after(std::chrono::milliseconds timeout) override {
    beast::get_lowest_layer(stream_).expires_after(timeout);
  }

  bool is_open() const override { return beast::get_lowest_layer(stream_).socket().is_open(); }

  void shed_buffers() override {
    if (buffer_.size() == 0) buffer_.shrink_to_fit();
    // OpenSSL frees its record buffers only when no bytes wait in them.
    if constexpr (std::is_same_v<Stream, TlsStream>) {
      (void)SSL_free_buffers(stream_.native_handle());
    }
  }

  bool stale() const override {
    auto &socket = const_cast<Stream &>(stream_);
    const int descriptor = beast::get_lowest_layer(socket).socket().native_handle();
    if (!is_open()) return true;
    char probe;
    const ssize_t peeked = ::recv(descriptor, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
    // Nothing to read is the healthy state; an end of stream, stray bytes
    // or an error all mean the connection cannot carry a new request.
    return !(peeked < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
  }

 private:
  // A read takes at most what the buffer holds free, and an emptied buffer
  // never grows: without room, answers would come in 512-byte pieces.
  void make_room(std::size_t room) {
    if (std::is_same_v<Stream, TlsStream>) {
      room = kTlsReadRoom;
    } else if (room < kReadRoom) {
      room = kReadRoom;
    }
    if (buffer_.capacity() < room) buffer_.reserve(room);
  }

  // A TLS read ahead takes all the socket holds, up to a record buffer, in
  // one system call; without, a record's header and the rest of it are read
  // apart, and no further. Heads are read ahead: a short answer mostly comes
  // in one record.
  void read_ahead(bool on) {
    if constexpr (std::is_same_v<Stream, TlsStream>) {
      SSL_set_read_ahead(stream_.native_handle(), on ? 1 : 0);
    }
  }

  // A body that is not chunked is all body bytes: with nothing left in the
  // read buffer they are read straight into the parser's room. One copy
  // less, and no read buffer held while a large body streams.
  asio::awaitable<boost::system::error_code> read_body_directly(ResponseParser &parser) {
    buffer_.shrink_to_fit();
    read_ahead(!record_by_record_);
    std::size_t room = parser.body_room;
    if (const auto remaining = parser.content_length_remaining()) {
      room = static_cast<std::size_t>(std::min<std::uint64_t>(room, *remaining));
    }
    bool whole_record = false;
    if constexpr (std::is_same_v<Stream, TlsStream>) {
      whole_record = record_by_record_ && SSL_has_pending(stream_.native_handle()) != 1;
    }
    auto [ec, n] = co_await stream_.async_read_some(asio::buffer(parser.body_data, room), kTuple);
    if constexpr (std::is_same_v<Stream, TlsStream>) {
      // Read from a record's start to its end, without reading ahead: a
      // whole record.
      if (!ec && whole_record && SSL_has_pending(stream_.native_handle()) != 1) last_record_ = n;
    }
    boost::system::error_code parsed;
    if (ec == asio::error::eof) {
      // The end of the stream ends a body read to it, and breaks off one of
      // declared length.
      parser.put_eof(parsed);
    } else if (ec) {
      co_return ec;
    } else {
      parser.put(asio::const_buffer(parser.body_data, n), parsed);
      // The rest of the body is yet to come.
      if (parsed == beast::http::error::need_more) parsed = {};
    }
    co_return parsed;
  }

  Stream stream_;
  // The request being written, begun by start_write.
  std::optional<WriteAtOnce<Stream, asio::const_buffer>> write_;
  bool record_by_record_ = false;
  // The size of the last whole record a body read took.
  std::size_t last_record_ = TlsStream::kRecordData;
};

}  // namespace

bool OriginConnection::holds_rest_of_body(const ResponseParser &parser) const {
  const auto remaining = parser.content_length_remaining();
  return !parser.is_done() && remaining && *remaining <= buffer_.size();
}

beast::flat_buffer OriginConnection::give_up_read_room() {
  if (buffer_.size() != 0) return {};
  return std::move(buffer_);  // leaves this one without a buffer
}

void OriginConnection::adopt_read_room(beast::flat_buffer room) {
  if (buffer_.capacity() == 0) buffer_ = std::move(room);
}

boost::system::error_code OriginConnection::take_buffered_body(ResponseParser &parser,
                                                               std::string &body) {
  // Copied once, with no zeroed room first: the parser then takes the
  // bytes where they already lie.
  const auto buffered = buffer_.data();
  body.assign(static_cast<const char *>(buffered.data()),
              static_cast<std::size_t>(*parser.content_length_remaining()));
  parser.body_data = body.data();
  parser.body_room = body.size();
  boost::system::error_code ec;
  buffer_.consume(parser.put(asio::const_buffer(body.data(), body.size()), ec));
  parser.body_data = nullptr;
  if (!ec && !parser.is_done()) ec = beast::http::error::partial_message;
  return ec;
}

std::shared_ptr<OriginConnection> make_origin_connection(PlainStream stream,
                                                         std::string origin_key) {
  return std::make_shared<StreamConnection<PlainStream>>(std::move(stream), std::move(origin_key));
}

std::shared_ptr<OriginConnection> make_origin_connection(TlsStream stream, std::string origin_key) {
  return std::make_shared<StreamConnection<TlsStream>>(std::move(stream), std::move(origin_key));
}

}  // namespace vesk::transport
