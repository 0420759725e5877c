#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/system/error_code.hpp>
#include <chrono>
#include <string_view>

#include "platform/mitm/connection_scope.h"
#include "platform/transport/origin_connector.h"
#include "platform/transport/stream_types.h"

namespace vesk::mitm {

// The answer that opens a CONNECT tunnel.
inline constexpr std::string_view kConnectEstablished =
    "HTTP/1.1 200 Connection Established\r\n\r\n";

// Writes the answer to a CONNECT on the browser's connection, within
// `timeout`.
boost::asio::awaitable<boost::system::error_code> answer_connect(transport::PlainStream &browser,
                                                                 std::string_view answer,
                                                                 std::chrono::milliseconds timeout);

// A CONNECT tunnel that the proxy does not intercept: connects to `origin`,
// answers the browser "200 Connection Established" (502 when the origin
// cannot be reached) and relays the bytes both ways without reading them,
// `received` (what the browser sent after its CONNECT head) first. A side
// that finishes sending has its end passed on; the tunnel ends when both
// have, when either fails, or after the tunnel idle deadline without a byte.
// After a stop, the tunnel closes as soon as it has been quiet for a moment.
// Logs the origin's authority and the byte counts, nothing else.
boost::asio::awaitable<void> relay_tunnel(transport::PlainStream browser,
                                          transport::OriginAddress origin,
                                          boost::beast::flat_buffer received,
                                          ConnectionScope scope);

}  // namespace vesk::mitm
