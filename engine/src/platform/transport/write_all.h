#pragma once

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_suffix.hpp>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/transport/stream_types.h"

namespace vesk::transport {

// The bytes of `buffers` in one piece: the one buffer that holds any
// itself, or all of them copied into `gathered`.
template <class Buffers>
std::string_view contiguous(const Buffers &buffers, std::string &gathered) {
  const auto begin = boost::asio::buffer_sequence_begin(buffers);
  const auto end = boost::asio::buffer_sequence_end(buffers);
  std::string_view only;
  std::size_t pieces = 0;
  for (auto it = begin; it != end; ++it) {
    const boost::asio::const_buffer part = *it;
    if (part.size() == 0) continue;
    if (++pieces > 1) break;
    only = std::string_view(static_cast<const char *>(part.data()), part.size());
  }
  if (pieces <= 1) return only;
  gathered.reserve(boost::asio::buffer_size(buffers));
  for (auto it = begin; it != end; ++it) {
    const boost::asio::const_buffer part = *it;
    gathered.append(static_cast<const char *>(part.data()), part.size());
  }
  return gathered;
}

// Writes `buffers` whole. The bytes are first offered to the connection at
// once: small answers and requests nearly always fit, and a write that
// completes there skips a round through the event loop. On a plain TCP
// stream that is the socket; on TLS, OpenSSL and then the socket, for what
// fits one record (gathered, as the stream's own write gathers it). What
// the socket does not take goes through the loop, under the stream's
// timeout. `buffers` is held by value: the bytes must outlive the write,
// the buffer sequence need not.
template <class Stream, class Buffers>
boost::asio::awaitable<boost::system::error_code> write_all(Stream &stream, Buffers buffers) {
  constexpr auto kUseTuple = boost::asio::as_tuple(boost::asio::use_awaitable);
  if constexpr (std::is_same_v<Stream, TlsStream>) {
    if (boost::asio::buffer_size(buffers) <= TlsStream::kRecordData) {
      std::string gathered;
      std::string_view bytes = contiguous(buffers, gathered);
      std::size_t written = 0;
      const TlsStep step = stream.write_now(bytes, written);
      if (step.error || step.done) co_return step.error;
      bytes.remove_prefix(written);
      auto [error, ignored] =
          co_await stream.async_write_some(boost::asio::buffer(bytes), kUseTuple);
      co_return error;
    }
  }
  boost::beast::buffers_suffix<Buffers> rest(buffers);
  if constexpr (std::is_same_v<Stream, PlainStream>) {
    auto &socket = stream.socket();
    boost::system::error_code error;
    if (!socket.non_blocking()) socket.non_blocking(true, error);
    if (!error) {
      const std::size_t written = socket.write_some(buffers, error);
      if (!error) rest.consume(written);
    }
    if (error && error != boost::asio::error::would_block) co_return error;
    if (boost::asio::buffer_size(rest) == 0) co_return boost::system::error_code();
  }
  auto [error, written] = co_await boost::asio::async_write(stream, rest, kUseTuple);
  co_return error;
}

}  // namespace vesk::transport
