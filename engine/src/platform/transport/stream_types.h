#pragma once

#include <boost/asio/ssl/stream.hpp>
#include <boost/beast/core/tcp_stream.hpp>

namespace vesk::transport {

// The two byte streams the proxy speaks over, toward either side.
using TcpStream = boost::beast::tcp_stream;
using TlsStream = boost::asio::ssl::stream<boost::beast::tcp_stream>;

}  // namespace vesk::transport
