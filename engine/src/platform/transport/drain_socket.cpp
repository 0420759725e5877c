#include "platform/transport/drain_socket.h"

#include <array>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace vesk::transport {

boost::asio::awaitable<void> drain_socket(boost::asio::ip::tcp::socket &socket, std::size_t limit,
                                          std::chrono::milliseconds timeout) {
  namespace asio = boost::asio;
  using namespace asio::experimental::awaitable_operators;
  constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);
  asio::steady_timer deadline(socket.get_executor(), timeout);
  std::array<char, 4096> sink;
  for (std::size_t drained = 0; drained < limit;) {
    auto done = co_await (socket.async_read_some(asio::buffer(sink), kTuple) ||
                          deadline.async_wait(kTuple));
    if (done.index() != 0) break;
    auto [error, bytes] = std::get<0>(done);
    if (error) break;
    drained += bytes;
  }
}

}  // namespace vesk::transport
