#pragma once

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_suffix.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <type_traits>

namespace vesk::transport {

// Writes `buffers` whole. On a plain TCP stream the bytes are first offered
// to the socket at once: small answers nearly always fit, and a write that
// completes there skips a round through the event loop. What the socket
// does not take goes through the loop, under the stream's timeout.
template <class Stream, class Buffers>
boost::asio::awaitable<boost::system::error_code> write_all(Stream &stream,
                                                            const Buffers &buffers) {
  boost::beast::buffers_suffix<Buffers> rest(buffers);
  if constexpr (std::is_same_v<Stream, boost::beast::tcp_stream>) {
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
  auto [error, written] = co_await boost::asio::async_write(
      stream, rest, boost::asio::as_tuple(boost::asio::use_awaitable));
  co_return error;
}

}  // namespace vesk::transport
