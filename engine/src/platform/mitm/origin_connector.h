#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ssl/context.hpp>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/mitm/stream_types.h"

namespace vesk::mitm {

// Where an absolute http:// or https:// URL points.
struct OriginAddress {
  bool tls = false;
  std::string host;       // without IPv6 brackets
  std::string port;       // always set: the URL's or the scheme's default
  std::string authority;  // host[:port] as the URL writes it, for a Host field
  std::string target;     // path and query, "/" at least

  // Identifies the connections that may serve this address.
  std::string origin_key() const;
};

std::optional<OriginAddress> parse_origin_url(std::string_view url);

// A freshly opened connection to an origin, or why there is none.
template <class Stream>
struct Connected {
  std::optional<Stream> stream;
  std::string error;
};

// Opens connections to origins: TCP with a timeout, and TLS with SNI and a
// certificate check against the system's bundle of public roots (OpenSSL's
// default paths, so SSL_CERT_FILE applies) and the host name.
class OriginConnector {
 public:
  explicit OriginConnector(std::chrono::milliseconds connect_timeout);

  boost::asio::awaitable<Connected<TcpStream>> connect_tcp(boost::asio::any_io_executor executor,
                                                           const OriginAddress &address) const;

  boost::asio::awaitable<Connected<TlsStream>> connect_tls(boost::asio::any_io_executor executor,
                                                           const OriginAddress &address) const;

 private:
  std::chrono::milliseconds connect_timeout_;
  std::shared_ptr<boost::asio::ssl::context> tls_context_;
};

}  // namespace vesk::mitm
