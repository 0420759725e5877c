#include "platform/http/upstream_connection.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http.hpp>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/http/close_on_exec.h"
#include "platform/http/headers.h"
#include "platform/http/ordered_parser.h"
#include "platform/http/wire_format.h"
#include "platform/http/write_all.h"
#include "platform/transport/system_lookup.h"

namespace vesk::http {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using asio::ip::tcp;
constexpr auto kUseTuple = asio::as_tuple(asio::use_awaitable);
constexpr std::uint32_t kMaxAnswerHeadBytes = 1024 * 1024;
// Room for one read from the socket: a usual head with a small body. Beast
// reads at most what the buffer holds free and an emptied buffer never
// grows, so without it chunked answers would arrive in 512-byte reads.
// Bodies of declared length bypass the buffer.
constexpr std::size_t kReadRoom = 4 * 1024;
// The largest declared body read straight into a string of its final size;
// a longer one grows as it arrives, so a false Content-Length cannot claim
// memory it never fills.
constexpr std::uint64_t kMaxDirectBody = 16 * 1024 * 1024;

// Fields the client owns itself; a caller's copies are not sent.
constexpr std::string_view kConnectionFields[] = {
    "Connection", "Keep-Alive", "Proxy-Connection", "Transfer-Encoding",
    "TE",         "Upgrade",    "HTTP2-Settings",   "Expect"};

bool is_connection_field(std::string_view name) {
  for (std::string_view field : kConnectionFields) {
    if (header_name_equals(field, name)) return true;
  }
  return false;
}

bool method_expects_body(const std::string &method) {
  return method == "POST" || method == "PUT" || method == "PATCH";
}

std::string describe(std::string_view stage, const boost::system::error_code &error,
                     const UpstreamOrigin &origin) {
  return std::string(stage) + ": " + error.message() + " (" + origin.text() + ")";
}

std::string describe_tls_failure(UpstreamConnection::TlsStream &stream,
                                 const boost::system::error_code &error,
                                 const UpstreamOrigin &origin) {
  std::string message = "TLS handshake failed: " + error.message();
  const long verify = SSL_get_verify_result(stream.native_handle());
  if (verify != X509_V_OK)
    message += std::string(" (") + X509_verify_cert_error_string(verify) + ")";
  return message + " (" + origin.text() + ")";
}

// The request line and fields; the framing field is added by the caller.
std::string request_head(const UpstreamConnection::Head &head,
                         std::optional<std::uint64_t> &length) {
  std::string text = head.method + " " + head.target + " HTTP/1.1\r\n";
  Headers fields;
  bool has_host = false;
  for (const HeaderField &field : *head.headers) {
    if (is_connection_field(field.name)) continue;
    if (header_name_equals(field.name, "Content-Length")) {
      length = std::strtoull(field.value.c_str(), nullptr, 10);
      continue;
    }
    has_host = has_host || header_name_equals(field.name, "Host");
    fields.add(field.name, field.value);
  }
  if (!has_host) text += "Host: " + head.host_header + "\r\n";
  append_fields(text, fields);
  return text;
}

// Each write toward the origin has the upstream body deadline.
template <class Stream>
asio::awaitable<boost::system::error_code> write_text(Stream &stream, const std::string &text,
                                                      const transport::Deadlines &deadlines) {
  beast::get_lowest_layer(stream).expires_after(deadlines.upstream_body);
  co_return co_await write_all(stream, asio::buffer(text));
}

template <class Stream>
asio::awaitable<std::string> send_request(Stream &stream, const UpstreamConnection::Head &head,
                                          BodySource *body, const transport::Deadlines &deadlines,
                                          UpstreamConnection::Exchange &exchange) {
  std::optional<std::uint64_t> declared;
  std::string text = request_head(head, declared);
  BodyChunk chunk;
  if (body) {
    chunk = co_await body->read();
    if (chunk.error) co_return "reading the request body failed: " + chunk.error.message();
  } else {
    chunk.end = true;
  }
  if (chunk.end) {
    if (declared || method_expects_body(head.method)) {
      text += "Content-Length: " + std::to_string(declared.value_or(0)) + "\r\n";
    }
    text += "\r\n";
    if (auto error = co_await write_text(stream, text, deadlines)) {
      co_return "sending the request failed: " + error.message();
    }
    if (declared.value_or(0) != 0) co_return "the request body is shorter than its Content-Length";
    co_return std::string();
  }

  exchange.body_taken = true;
  const bool chunked = !declared;
  text += chunked ? "Transfer-Encoding: chunked\r\n\r\n"
                  : "Content-Length: " + std::to_string(*declared) + "\r\n\r\n";
  std::uint64_t sent = 0;
  while (!chunk.end) {
    sent += chunk.data.size();
    if (declared && sent > *declared)
      co_return "the request body is longer than its Content-Length";
    if (chunked) {
      std::array<char, 20> size;
      const int size_length = std::snprintf(size.data(), size.size(), "%zx\r\n", chunk.data.size());
      text.append(size.data(), static_cast<std::size_t>(size_length));
      text += chunk.data;
      text += "\r\n";
    } else {
      text += chunk.data;
    }
    if (auto error = co_await write_text(stream, text, deadlines)) {
      co_return "sending the request failed: " + error.message();
    }
    text.clear();
    chunk = co_await body->read();
    if (chunk.error) co_return "reading the request body failed: " + chunk.error.message();
  }
  if (declared && sent != *declared)
    co_return "the request body is shorter than its Content-Length";
  if (chunked) {
    const std::string last_chunk = "0\r\n\r\n";
    if (auto error = co_await write_text(stream, last_chunk, deadlines)) {
      co_return "sending the request failed: " + error.message();
    }
  }
  co_return std::string();
}

// Reads a body of declared length straight into its string: the bytes that
// came with the head are copied, the rest go from the socket to the string
// without passing through the read buffer. Each read has the upstream body
// deadline.
template <class Stream>
asio::awaitable<boost::system::error_code> read_sized_body(Stream &stream,
                                                           beast::flat_buffer &buffer,
                                                           std::size_t length, std::string &body,
                                                           const transport::Deadlines &deadlines) {
  std::size_t filled = std::min(buffer.size(), length);
  body.resize(length);
  asio::buffer_copy(asio::buffer(body.data(), filled), buffer.data());
  buffer.consume(filled);
  while (filled < length) {
    beast::get_lowest_layer(stream).expires_after(deadlines.upstream_body);
    auto [error, read] = co_await stream.async_read_some(
        asio::buffer(body.data() + filled, length - filled), kUseTuple);
    if (error) co_return error;
    filled += read;
  }
  co_return boost::system::error_code();
}

// Reads the rest of a chunked or close-delimited body through the parser,
// each read under the upstream body deadline.
template <class Stream>
asio::awaitable<boost::system::error_code> read_parsed_body(Stream &stream,
                                                            beast::flat_buffer &buffer,
                                                            OrderedParser<false> &parser,
                                                            const transport::Deadlines &deadlines) {
  while (!parser.is_done()) {
    beast::get_lowest_layer(stream).expires_after(deadlines.upstream_body);
    auto [error, read] = co_await bhttp::async_read_some(stream, buffer, parser, kUseTuple);
    if (error) co_return error;
  }
  co_return boost::system::error_code();
}

template <class Stream>
asio::awaitable<void> read_answer(Stream &stream, beast::flat_buffer &buffer, bool head_request,
                                  std::size_t max_body_bytes, const transport::Deadlines &deadlines,
                                  UpstreamConnection::Exchange &exchange,
                                  const UpstreamOrigin &origin) {
  buffer.reserve(kReadRoom);
  for (;;) {
    OrderedParser<false> parser;
    parser.header_limit(kMaxAnswerHeadBytes);
    parser.body_limit(max_body_bytes);
    parser.skip(head_request);
    beast::get_lowest_layer(stream).expires_after(deadlines.upstream_answer_head);
    auto [error, read] = co_await bhttp::async_read_header(stream, buffer, parser, kUseTuple);
    exchange.answer_started = exchange.answer_started || parser.got_some();
    if (!error && parser.status >= 100 && parser.status < 200) continue;  // interim answer

    std::string body;
    const auto length = parser.content_length();
    if (error || parser.is_done()) {
      // no body, or nothing more to read
    } else if (length && !parser.chunked() && *length <= kMaxDirectBody) {
      error = co_await read_sized_body(stream, buffer, static_cast<std::size_t>(*length), body,
                                       deadlines);
    } else {
      error = co_await read_parsed_body(stream, buffer, parser, deadlines);
      body = std::move(parser.body);
    }
    beast::get_lowest_layer(stream).expires_never();
    if (error) {
      exchange.error = describe("reading the answer failed", error, origin);
      co_return;
    }
    UpstreamResponse response;
    response.status = parser.status;
    response.reason = std::move(parser.reason);
    response.headers = std::move(parser.headers);
    response.body = std::move(body);
    exchange.reusable = parser.keep_alive() && !parser.need_eof();
    exchange.response = std::move(response);
    co_return;
  }
}

template <class Stream>
asio::awaitable<void> run_exchange(Stream &stream, beast::flat_buffer &buffer,
                                   const UpstreamConnection::Head &head, BodySource *body,
                                   std::size_t max_body_bytes,
                                   const transport::Deadlines &deadlines,
                                   UpstreamConnection::Exchange &exchange,
                                   const UpstreamOrigin &origin) {
  std::string failure = co_await send_request(stream, head, body, deadlines, exchange);
  if (!failure.empty()) {
    exchange.error = failure + " (" + origin.text() + ")";
    co_return;
  }
  co_await read_answer(stream, buffer, head.method == "HEAD", max_body_bytes, deadlines, exchange,
                       origin);
}

}  // namespace

std::string UpstreamOrigin::key() const {
  return (tls ? "https://" : "http://") + text();
}

std::string UpstreamOrigin::text() const {
  const bool ipv6 = host.find(':') != std::string::npos;
  return (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

UpstreamConnection::UpstreamConnection(UpstreamOrigin origin, beast::tcp_stream stream)
    : origin_(std::move(origin)), stream_(std::move(stream)) {}

UpstreamConnection::UpstreamConnection(UpstreamOrigin origin, TlsStream stream)
    : origin_(std::move(origin)), stream_(std::move(stream)) {}

asio::awaitable<std::unique_ptr<UpstreamConnection>> UpstreamConnection::open(
    UpstreamOrigin origin, asio::ssl::context &tls_context, const transport::Deadlines &deadlines,
    std::string &error_text) {
  auto executor = co_await asio::this_coro::executor;
  auto lookup = co_await transport::system_lookup(
      executor, origin.host, std::to_string(origin.port), deadlines.dns_lookup);
  if (lookup.error) {
    error_text = describe("cannot look up the host", lookup.error, origin);
    co_return nullptr;
  }
  beast::tcp_stream tcp_stream(executor);
  tcp_stream.expires_after(deadlines.upstream_connect);
  auto [connect_error, endpoint] = co_await tcp_stream.async_connect(lookup.endpoints, kUseTuple);
  if (connect_error) {
    error_text = describe("cannot connect", connect_error, origin);
    co_return nullptr;
  }
  set_close_on_exec(tcp_stream.socket().native_handle());
  tcp_stream.socket().set_option(tcp::no_delay(true), connect_error);
  if (!origin.tls) {
    tcp_stream.expires_never();
    co_return std::make_unique<UpstreamConnection>(std::move(origin), std::move(tcp_stream));
  }

  TlsStream tls(std::move(tcp_stream), tls_context);
  boost::system::error_code not_an_address;
  asio::ip::make_address(origin.host, not_an_address);
  if (not_an_address) SSL_set_tlsext_host_name(tls.native_handle(), origin.host.c_str());
  tls.set_verify_mode(asio::ssl::verify_peer);
  tls.set_verify_callback(asio::ssl::host_name_verification(origin.host));
  auto [handshake_error] = co_await tls.async_handshake(asio::ssl::stream_base::client, kUseTuple);
  if (handshake_error) {
    error_text = describe_tls_failure(tls, handshake_error, origin);
    co_return nullptr;
  }
  beast::get_lowest_layer(tls).expires_never();
  co_return std::make_unique<UpstreamConnection>(std::move(origin), std::move(tls));
}

asio::awaitable<UpstreamConnection::Exchange> UpstreamConnection::exchange(
    const Head &head, BodySource *body, std::size_t max_body_bytes,
    const transport::Deadlines &deadlines) {
  Exchange exchange;
  co_await std::visit(
      [&](auto &stream) {
        return run_exchange(stream, buffer_, head, body, max_body_bytes, deadlines, exchange,
                            origin_);
      },
      stream_);
  // The read room is made again for the next answer; an idle connection in
  // the pool, or one whose answer waits for a slow client, holds none.
  if (buffer_.size() == 0) buffer_.shrink_to_fit();
  co_return exchange;
}

bool UpstreamConnection::stale() const {
  const tcp::socket &socket = std::visit(
      [](const auto &stream) -> const tcp::socket & {
        return beast::get_lowest_layer(stream).socket();
      },
      stream_);
  if (!socket.is_open()) return true;
  char probe;
  const ssize_t peeked =
      ::recv(const_cast<tcp::socket &>(socket).native_handle(), &probe, 1, MSG_PEEK | MSG_DONTWAIT);
  // Nothing to read is the healthy state; an end of stream, stray bytes or
  // an error all mean the connection cannot carry a new request.
  return !(peeked < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
}

}  // namespace vesk::http
