#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "platform/http/upstream_message.h"
#include "platform/transport/deadlines.h"

namespace vesk::http {

// Where a connection goes: scheme, host and port of a URL.
struct UpstreamOrigin {
  bool tls = false;
  std::string host;  // a name or an address (IPv6 without brackets)
  std::uint16_t port = 0;

  // "https://host:port", the key of the connection pool.
  std::string key() const;
  // "host:port" for messages.
  std::string text() const;
};

// One HTTP/1.1 connection to an upstream origin, plain or TLS.
class UpstreamConnection {
 public:
  using TlsStream = boost::asio::ssl::stream<boost::beast::tcp_stream>;

  // What one request on this connection came to.
  struct Exchange {
    std::optional<UpstreamResponse> response;
    std::string error;            // when there is no response
    bool body_taken = false;      // body bytes were taken from the body source
    bool answer_started = false;  // some bytes of an answer arrived
    bool reusable = false;        // the connection may carry another request
  };

  // The head of a request as it goes on the wire.
  struct Head {
    std::string method;
    std::string target;       // origin form: path and query
    std::string host_header;  // used when `headers` has no Host field
    const Headers *headers = nullptr;
  };

  // Resolves, connects and (for TLS) handshakes and verifies the server's
  // certificate for `origin.host`. On failure returns null and sets `error`.
  static boost::asio::awaitable<std::unique_ptr<UpstreamConnection>> open(
      UpstreamOrigin origin, boost::asio::ssl::context &tls_context,
      const transport::Deadlines &deadlines, std::string &error);

  // Sends one request (streaming the body from `body`, which may be null)
  // and reads the whole answer.
  boost::asio::awaitable<Exchange> exchange(const Head &head, BodySource *body,
                                            std::size_t max_body_bytes,
                                            const transport::Deadlines &deadlines);

  // Whether the server closed (or wrote to) the connection while it sat idle.
  bool stale() const;

  std::chrono::steady_clock::time_point idle_since() const { return idle_since_; }
  void mark_idle() { idle_since_ = std::chrono::steady_clock::now(); }

  UpstreamConnection(UpstreamOrigin origin, boost::beast::tcp_stream stream);
  UpstreamConnection(UpstreamOrigin origin, TlsStream stream);

 private:
  UpstreamOrigin origin_;
  std::variant<boost::beast::tcp_stream, TlsStream> stream_;
  boost::beast::flat_buffer buffer_;
  std::chrono::steady_clock::time_point idle_since_;
};

}  // namespace vesk::http
