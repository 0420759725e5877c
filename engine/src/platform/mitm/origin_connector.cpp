#include "platform/mitm/origin_connector.h"

#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/url/parse.hpp>

#include "platform/transport/system_lookup.h"

namespace vesk::mitm {
namespace {

namespace asio = boost::asio;
namespace ssl = boost::asio::ssl;
constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);

constexpr unsigned char kHttp11Alpn[] = {8, 'h', 't', 't', 'p', '/', '1', '.', '1'};
constexpr unsigned char kH2Alpn[] = {2, 'h', '2', 8, 'h', 't', 't', 'p', '/', '1', '.', '1'};

std::shared_ptr<ssl::context> make_client_context() {
  auto context = std::make_shared<ssl::context>(ssl::context::tls_client);
  SSL_CTX_set_min_proto_version(context->native_handle(), TLS1_2_VERSION);
  context->set_default_verify_paths();
  context->set_verify_mode(ssl::verify_peer);
  SSL_CTX_set_alpn_protos(context->native_handle(), kHttp11Alpn, sizeof kHttp11Alpn);
  return context;
}

bool is_ip_address(const std::string &host) {
  boost::system::error_code ec;
  asio::ip::make_address(host, ec);
  return !ec;
}

std::string describe(const boost::system::error_code &ec, const OriginAddress &address) {
  return ec.message() + " (" + address.host + ":" + address.port + ")";
}

}  // namespace

std::string OriginAddress::origin_key() const {
  return (tls ? "https://" : "http://") + host + ":" + port;
}

std::optional<OriginAddress> parse_origin_url(std::string_view url) {
  const auto parsed = boost::urls::parse_absolute_uri(url);
  if (!parsed || !parsed->has_authority()) return std::nullopt;
  OriginAddress address;
  if (parsed->scheme_id() == boost::urls::scheme::https) {
    address.tls = true;
  } else if (parsed->scheme_id() != boost::urls::scheme::http) {
    return std::nullopt;
  }
  address.host = std::string(parsed->encoded_host_address());
  if (address.host.empty()) return std::nullopt;
  address.port = parsed->has_port() && !parsed->port().empty() ? std::string(parsed->port())
                 : address.tls                                 ? "443"
                                                               : "80";
  address.authority = std::string(parsed->encoded_host_and_port());
  address.target = std::string(parsed->encoded_path());
  if (address.target.empty()) address.target = "/";
  if (parsed->has_query()) address.target += "?" + std::string(parsed->encoded_query());
  return address;
}

OriginConnector::OriginConnector(const transport::Deadlines &deadlines)
    : connect_timeout_(deadlines.upstream_connect),
      dns_timeout_(deadlines.dns_lookup),
      tls_context_(make_client_context()) {}

asio::awaitable<Connected<TcpStream>> OriginConnector::connect_tcp(
    asio::any_io_executor executor, const OriginAddress &address) const {
  Connected<TcpStream> result;
  auto lookup =
      co_await transport::system_lookup(executor, address.host, address.port, dns_timeout_);
  if (lookup.error) {
    result.error = "cannot look up the host: " + describe(lookup.error, address);
    co_return result;
  }
  TcpStream stream(executor);
  stream.expires_after(connect_timeout_);
  auto [connect_error, endpoint] = co_await stream.async_connect(lookup.endpoints, kTuple);
  if (connect_error) {
    result.error = describe(connect_error, address);
    co_return result;
  }
  stream.socket().set_option(asio::ip::tcp::no_delay(true));
  stream.expires_never();
  result.stream.emplace(std::move(stream));
  co_return result;
}

asio::awaitable<Connected<TlsStream>> OriginConnector::connect_tls(asio::any_io_executor executor,
                                                                   const OriginAddress &address,
                                                                   AlpnOffer offer) const {
  Connected<TlsStream> result;
  auto tcp = co_await connect_tcp(executor, address);
  if (!tcp.stream) {
    result.error = std::move(tcp.error);
    co_return result;
  }
  TlsStream stream(std::move(*tcp.stream), *tls_context_);
  SSL *ssl = stream.native_handle();
  if (offer == AlpnOffer::h2_or_http1) SSL_set_alpn_protos(ssl, kH2Alpn, sizeof kH2Alpn);
  if (is_ip_address(address.host)) {
    X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), address.host.c_str());
  } else {
    SSL_set_tlsext_host_name(ssl, address.host.c_str());
    SSL_set1_host(ssl, address.host.c_str());
  }
  stream.next_layer().expires_after(connect_timeout_);
  auto [handshake_error] = co_await stream.async_handshake(ssl::stream_base::client, kTuple);
  if (handshake_error) {
    result.error = "TLS handshake failed: " + describe(handshake_error, address);
    co_return result;
  }
  stream.next_layer().expires_never();
  const unsigned char *chosen = nullptr;
  unsigned int chosen_length = 0;
  SSL_get0_alpn_selected(ssl, &chosen, &chosen_length);
  if (chosen != nullptr)
    result.protocol.assign(reinterpret_cast<const char *>(chosen), chosen_length);
  result.stream.emplace(std::move(stream));
  co_return result;
}

}  // namespace vesk::mitm
