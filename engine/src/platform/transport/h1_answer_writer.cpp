#include "platform/transport/h1_answer_writer.h"

#include <array>
#include <boost/asio/buffer.hpp>
#include <boost/beast/core/stream_traits.hpp>

#include "core/logger.h"
#include "platform/transport/chunk_framer.h"
#include "platform/transport/stream_types.h"
#include "platform/transport/write_all.h"

namespace vesk::transport {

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
    if (co_await write_all(stream, boost::asio::buffer(pending))) co_return false;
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
      if (co_await write_all(stream, boost::asio::buffer(pending))) co_return false;
    } else if (pending.empty()) {
      if (co_await write_all(stream, boost::asio::buffer(chunk.data))) co_return false;
    } else {
      // The head goes with the first piece, gathered rather than copied.
      const std::array parts{boost::asio::buffer(pending), boost::asio::buffer(chunk.data)};
      if (co_await write_all(stream, parts)) co_return false;
    }
    pending.clear();
  }
  if (framing == H1Framing::chunked) pending += kLastChunk;
  if (!pending.empty()) {
    tcp.expires_after(write_deadline);
    if (co_await write_all(stream, boost::asio::buffer(pending))) co_return false;
  }
  co_return true;
}

template boost::asio::awaitable<bool> write_h1_answer<PlainStream>(PlainStream &, std::string,
                                                                   BodySource &, H1Framing,
                                                                   std::chrono::milliseconds);
template boost::asio::awaitable<bool> write_h1_answer<TlsStream>(TlsStream &, std::string,
                                                                 BodySource &, H1Framing,
                                                                 std::chrono::milliseconds);

}  // namespace vesk::transport
