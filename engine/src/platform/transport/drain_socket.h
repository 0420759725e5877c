#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <cstddef>

namespace vesk::transport {

// Reads and drops what the peer still sends, until it ends its side, `limit`
// bytes have come, or `timeout` has passed: closing a socket with unread
// bytes resets the connection, and the peer may lose an answer it has yet
// to read. Reads the socket itself, under any TLS.
boost::asio::awaitable<void> drain_socket(boost::asio::ip::tcp::socket &socket, std::size_t limit,
                                          std::chrono::milliseconds timeout);

}  // namespace vesk::transport
