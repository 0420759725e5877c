#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/system/error_code.hpp>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/transport/deadlines.h"
#include "platform/transport/name_resolution.h"
#include "platform/transport/own_endpoints.h"
#include "platform/transport/stream_types.h"

namespace boost::asio::ssl {
class context;
}

namespace vesk::transport {

// Where an absolute http:// or https:// URL points.
struct OriginAddress {
  bool tls = false;
  std::string host;       // without IPv6 brackets
  std::string port;       // always set: the URL's or the scheme's default
  std::string authority;  // host[:port] as the URL writes it, for a Host field
  std::string target;     // path and query, "/" at least
  // Identifies the connections that may serve this address:
  // "https://host:port", with IPv6 hosts in brackets.
  std::string origin_key;
};

std::optional<OriginAddress> parse_origin_url(std::string_view url);

// A freshly opened connection to an origin, or why there is none.
template <class Stream>
struct Connected {
  std::optional<Stream> stream;
  std::string error;
  boost::system::error_code failure;
  // The protocol the origin chose by ALPN ("h2", "http/1.1"); empty when it
  // chose none or the connection is plain TCP.
  std::string protocol;
};

// The application protocols a TLS connection offers by ALPN.
enum class AlpnOffer {
  http1,        // "http/1.1" only (WebSocket relays: no WebSocket over HTTP/2)
  h2_or_http1,  // "h2", then "http/1.1"
};

// Opens connections to origins: name lookup (see NameResolution) and TCP
// connect, and TLS with SNI and a certificate check against the system's
// trusted roots and the host name, each within its deadline. A name that
// leads to one of `refused` (the engine's own listeners) is refused with
// http_error::loop_refused instead of connecting.
class OriginConnector {
 public:
  OriginConnector(const Deadlines &deadlines, NameResolution names,
                  std::shared_ptr<const OwnEndpoints> refused);

  boost::asio::awaitable<Connected<PlainStream>> connect_tcp(boost::asio::any_io_executor executor,
                                                             const OriginAddress &address) const;

  boost::asio::awaitable<Connected<TlsStream>> connect_tls(
      boost::asio::any_io_executor executor, const OriginAddress &address,
      AlpnOffer offer = AlpnOffer::http1) const;

 private:
  boost::asio::awaitable<LookupResult> look_up(boost::asio::any_io_executor executor,
                                               const OriginAddress &address) const;

  Deadlines deadlines_;
  NameResolution names_;
  std::shared_ptr<const OwnEndpoints> refused_;
  std::shared_ptr<boost::asio::ssl::context> tls_context_;
};

}  // namespace vesk::transport
