#include "platform/transport/h1_answer_writer.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <array>
#include <boost/asio/buffer.hpp>
#include <boost/beast/core/stream_traits.hpp>

#include "core/logger.h"
#include "platform/transport/chunk_framer.h"
#include "platform/transport/stream_types.h"
#include "platform/transport/write_all.h"

namespace vesk::transport {
namespace {

// Holds back a TCP connection's partial segments while it lives, then sends
// what is queued at once. A TLS stream hands each record to the socket on
// its own: corked, the records of one piece leave in one transmission, so
// the browser's side is woken once, not once per record.
class CorkedSocket {
 public:
  explicit CorkedSocket(boost::asio::ip::tcp::socket &socket) : socket_(socket) { cork(1); }
  ~CorkedSocket() { cork(0); }
  CorkedSocket(const CorkedSocket &) = delete;
  CorkedSocket &operator=(const CorkedSocket &) = delete;

 private:
  void cork(int on) {
    if (socket_.is_open()) {
      ::setsockopt(socket_.native_handle(), IPPROTO_TCP, TCP_CORK, &on, sizeof on);
    }
  }
  boost::asio::ip::tcp::socket &socket_;
};

template <class Stream, class Buffers>
boost::asio::awaitable<boost::system::error_code> write_piece(Stream &stream,
                                                              const Buffers &piece) {
  if constexpr (std::is_same_v<Stream, TlsStream>) {
    if (boost::asio::buffer_size(piece) > TlsStream::kRecordData) {
      CorkedSocket corked(boost::beast::get_lowest_layer(stream).socket());
      co_return co_await write_all(stream, piece);
    }
  }
  co_return co_await write_all(stream, piece);
}

}  // namespace

template <class Stream>
boost::asio::awaitable<bool> write_h1_answer(Stream &stream, std::string head, BodySource &body,
                                             H1Framing framing,
                                             std::chrono::milliseconds write_deadline) {
  auto &tcp = boost::beast::get_lowest_layer(stream);
  std::string pending = std::move(head);
  // A body of unknown length may be a stream whose first piece takes long:
  // its head goes at once.
  if (framing != H1Framing::length) {
    tcp.expires_after(write_deadline);
    if (co_await write_piece(stream, boost::asio::buffer(pending))) co_return false;
    pending.clear();
  }
  for (;;) {
    BodyChunk chunk = co_await body.read();
    if (chunk.error) {
      core::engine_log().warn("an answer body broke off: {}", chunk.error.message());
      co_return false;
    }
    if (chunk.end) break;
    tcp.expires_after(write_deadline);
    if (framing == H1Framing::chunked) {
      append_chunk(pending, chunk.data);
      if (co_await write_piece(stream, boost::asio::buffer(pending))) co_return false;
    } else if (pending.empty()) {
      if (co_await write_piece(stream, boost::asio::buffer(chunk.data))) co_return false;
    } else {
      // The head goes with the first piece, gathered rather than copied.
      const std::array parts{boost::asio::buffer(pending), boost::asio::buffer(chunk.data)};
      if (co_await write_piece(stream, parts)) co_return false;
    }
    pending.clear();
  }
  if (framing == H1Framing::chunked) pending += kLastChunk;
  if (!pending.empty()) {
    tcp.expires_after(write_deadline);
    if (co_await write_piece(stream, boost::asio::buffer(pending))) co_return false;
  }
  co_return true;
}

template boost::asio::awaitable<bool> write_h1_answer<TcpStream>(TcpStream &, std::string,
                                                                 BodySource &, H1Framing,
                                                                 std::chrono::milliseconds);
template boost::asio::awaitable<bool> write_h1_answer<TlsStream>(TlsStream &, std::string,
                                                                 BodySource &, H1Framing,
                                                                 std::chrono::milliseconds);

}  // namespace vesk::transport
