#pragma once

#include <boost/beast/core/tcp_stream.hpp>

#include "platform/transport/tls_stream.h"

namespace vesk::transport {

// The two byte streams the proxy speaks over, toward either side.
using TcpStream = boost::beast::tcp_stream;
// TlsStream: see tls_stream.h.

}  // namespace vesk::transport
