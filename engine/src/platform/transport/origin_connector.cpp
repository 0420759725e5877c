#include "platform/transport/origin_connector.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <boost/algorithm/string/predicate.hpp>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/url/parse.hpp>

#include "core/last_parse.h"
#include "platform/transport/char_table.h"
#include "platform/transport/close_on_exec.h"
#include "platform/transport/dns_lookup.h"
#include "platform/transport/http_error.h"
#include "platform/transport/system_lookup.h"
#include "platform/transport/tls_context.h"
#include "platform/transport/tls_session_cache.h"

namespace vesk::transport {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace ssl = boost::asio::ssl;
constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);

constexpr unsigned char kHttp11Alpn[] = {8, 'h', 't', 't', 'p', '/', '1', '.', '1'};
constexpr unsigned char kH2Alpn[] = {2, 'h', '2', 8, 'h', 't', 't', 'p', '/', '1', '.', '1'};

bool is_ip_address(const std::string &host) {
  boost::system::error_code ec;
  asio::ip::make_address(host, ec);
  return !ec;
}

std::string describe(const boost::system::error_code &ec, const OriginAddress &address) {
  return ec.message() + " (" + address.origin_key + ")";
}

std::string describe_tls_failure(TlsStream &stream, const boost::system::error_code &ec,
                                 const OriginAddress &address) {
  std::string text = "TLS handshake failed: " + ec.message();
  const long verify = SSL_get_verify_result(stream.native_handle());
  if (verify != X509_V_OK) text += std::string(" (") + X509_verify_cert_error_string(verify) + ")";
  return text + " (" + address.origin_key + ")";
}

// Every request looks its origin up by this key: made in one piece of room,
// where joining the parts took a string for each.
std::string make_origin_key(const OriginAddress &address) {
  const bool ipv6 = address.host.find(':') != std::string::npos;
  const std::string_view scheme = address.tls ? "https://" : "http://";
  std::string key;
  key.reserve(scheme.size() + address.host.size() + 2 * ipv6 + 1 + address.port.size());
  key += scheme;
  if (ipv6) key += '[';
  key += address.host;
  if (ipv6) key += ']';
  key += ':';
  key += address.port;
  return key;
}

// "scheme://authority" of a URL as an address without its target, or
// nothing when it cannot be reached.
std::optional<OriginAddress> parse_origin(std::string_view origin) {
  const auto parsed = boost::urls::parse_absolute_uri(origin);
  if (!parsed || !parsed->has_authority()) return std::nullopt;
  OriginAddress address;
  if (parsed->scheme_id() == boost::urls::scheme::https) {
    address.tls = true;
  } else if (parsed->scheme_id() != boost::urls::scheme::http) {
    return std::nullopt;
  }
  address.host = std::string(parsed->encoded_host_address());
  if (address.host.empty()) return std::nullopt;
  if (parsed->has_port() && (parsed->port().empty() || parsed->port_number() == 0)) {
    return std::nullopt;
  }
  address.port = parsed->has_port() ? std::string(parsed->port()) : address.tls ? "443" : "80";
  address.authority = std::string(parsed->encoded_host_and_port());
  address.origin_key = make_origin_key(address);
  return address;
}

// The characters RFC 3986 allows in a path and a query as they are, besides
// "%" (pct-encoded) and "?": unreserved, sub-delims, ":", "@" and "/".
constexpr CharTable kPathChars = letters_digits_and("-._~!$&'()*+,;=:@/");

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
}

// Whether `rest` is what may follow an authority in an absolute URI: an
// empty or absolute path, then a query (a fragment is no part of it).
bool is_path_and_query(std::string_view rest) {
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const char c = rest[i];
    if (kPathChars[static_cast<unsigned char>(c)] || c == '?') continue;
    if (c != '%' || rest.size() - i < 3 || !is_hex_digit(rest[i + 1]) ||
        !is_hex_digit(rest[i + 2])) {
      return false;
    }
    i += 2;
  }
  return true;
}

}  // namespace

std::optional<OriginAddress> parse_origin_url(std::string_view url) {
  const std::size_t slashes = url.find("://");
  if (slashes == std::string_view::npos) return std::nullopt;
  // The authority ends at the first "/", "?" or "#": find_first_of would
  // look each character up in that list with a call of its own.
  const auto past_authority = std::find_if(url.begin() + slashes + 3, url.end(),
                                           [](char c) { return c == '/' || c == '?' || c == '#'; });
  const auto authority_end = static_cast<std::size_t>(past_authority - url.begin());
  const std::string_view origin = url.substr(0, authority_end);
  const std::string_view rest = url.substr(authority_end);
  if (!is_path_and_query(rest)) return std::nullopt;
  // Requests go to a handful of origins, and parsing the whole URL cost more
  // than the rest of sending the request's head.
  thread_local core::LastParse<std::optional<OriginAddress>> last;
  std::optional<OriginAddress> address = last.of(origin, parse_origin);
  if (!address) return address;
  if (!rest.starts_with('/')) address->target = "/";
  address->target += rest;
  return address;
}

OriginConnector::OriginConnector(const Deadlines &deadlines, NameResolution names,
                                 std::shared_ptr<const OwnEndpoints> refused)
    : deadlines_(deadlines),
      names_(std::move(names)),
      refused_(std::move(refused)),
      tls_context_(make_client_tls_context()) {}

asio::awaitable<LookupResult> OriginConnector::look_up(asio::any_io_executor executor,
                                                       const OriginAddress &address) const {
  const auto &dns_only = names_.dns_only;
  const bool past_hosts_file =
      !is_ip_address(address.host) &&
      std::any_of(dns_only.begin(), dns_only.end(),
                  [&](const std::string &name) { return boost::iequals(name, address.host); });
  if (past_hosts_file) {
    co_return co_await dns_lookup(executor, address.host, address.port, names_.dns_servers,
                                  deadlines_.dns_lookup);
  }
  if (names_.other_names) {
    co_return co_await names_.other_names(executor, address.host, address.port,
                                          deadlines_.dns_lookup);
  }
  co_return co_await system_lookup(executor, address.host, address.port, deadlines_.dns_lookup);
}

asio::awaitable<Connected<PlainStream>> OriginConnector::connect_tcp(
    asio::any_io_executor executor, const OriginAddress &address) const {
  Connected<PlainStream> result;
  auto lookup = co_await look_up(executor, address);
  if (lookup.error) {
    result.failure = lookup.error;
    result.error = "cannot look up the host: " + describe(lookup.error, address);
    co_return result;
  }
  if (refused_) {
    for (const auto &endpoint : lookup.endpoints) {
      if (!refused_->reaches(endpoint)) continue;
      result.failure = http_error::loop_refused;
      result.error = address.host + " leads to " + endpoint.address().to_string() + ":" +
                     std::to_string(endpoint.port()) +
                     ", where this engine listens: the request would loop back to it (" +
                     address.origin_key + ")";
      co_return result;
    }
  }
  // Beast's stream tries the addresses in turn under one deadline.
  beast::tcp_stream stream(executor);
  stream.expires_after(deadlines_.upstream_connect);
  auto [connect_error, endpoint] = co_await stream.async_connect(lookup.endpoints, kTuple);
  if (connect_error) {
    result.failure = connect_error;
    result.error = "cannot connect: " + describe(connect_error, address);
    co_return result;
  }
  set_close_on_exec(stream.socket().native_handle());
  boost::system::error_code ignored;
  stream.socket().set_option(asio::ip::tcp::no_delay(true), ignored);
  result.stream.emplace(stream.release_socket());
  co_return result;
}

asio::awaitable<Connected<TlsStream>> OriginConnector::connect_tls(asio::any_io_executor executor,
                                                                   const OriginAddress &address,
                                                                   AlpnOffer offer) const {
  Connected<TlsStream> result;
  auto tcp = co_await connect_tcp(executor, address);
  if (!tcp.stream) {
    result.error = std::move(tcp.error);
    result.failure = tcp.failure;
    co_return result;
  }
  TlsStream stream(tcp.stream->release_socket(), *tls_context_);
  SSL *ssl = stream.native_handle();
  if (offer == AlpnOffer::h2_or_http1) {
    SSL_set_alpn_protos(ssl, kH2Alpn, sizeof kH2Alpn);
  } else {
    SSL_set_alpn_protos(ssl, kHttp11Alpn, sizeof kHttp11Alpn);
  }
  if (is_ip_address(address.host)) {
    X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), address.host.c_str());
  } else {
    SSL_set_tlsext_host_name(ssl, address.host.c_str());
    SSL_set1_host(ssl, address.host.c_str());
  }
  resume_client_session(ssl, address.origin_key);
  // The connect deadline covers the handshake too.
  stream.expires_after(deadlines_.upstream_connect);
  auto [handshake_error] = co_await stream.async_handshake(ssl::stream_base::client, kTuple);
  if (handshake_error) {
    result.failure = handshake_error;
    result.error = describe_tls_failure(stream, handshake_error, address);
    co_return result;
  }
  stream.expires_never();
  const unsigned char *chosen = nullptr;
  unsigned int chosen_length = 0;
  SSL_get0_alpn_selected(ssl, &chosen, &chosen_length);
  if (chosen != nullptr) {
    result.protocol.assign(reinterpret_cast<const char *>(chosen), chosen_length);
  }
  result.stream.emplace(std::move(stream));
  co_return result;
}

}  // namespace vesk::transport
