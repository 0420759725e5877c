#include "platform/http/upstream_client.h"

#include <boost/asio/execution/context.hpp>
#include <boost/asio/query.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>

#include "platform/http/connection_pool.h"
#include "platform/http/upstream_connection.h"

namespace vesk::http {

namespace asio = boost::asio;

struct UpstreamClient::Shared {
  UpstreamClientOptions options;
  mutable asio::ssl::context tls{asio::ssl::context::tls_client};
};

namespace {

// The parts of an absolute http(s) URL a request needs.
struct Target {
  UpstreamOrigin origin;
  std::string request_target;  // path and query
  std::string host_header;     // host[:port] as in the URL
};

std::optional<Target> parse_target(std::string_view text) {
  auto url = boost::urls::parse_absolute_uri(text);
  if (!url || !url->has_authority() || url->encoded_host().empty()) return std::nullopt;
  Target target;
  const boost::urls::scheme scheme = url->scheme_id();
  if (scheme != boost::urls::scheme::http && scheme != boost::urls::scheme::https) {
    return std::nullopt;
  }
  target.origin.tls = scheme == boost::urls::scheme::https;
  target.origin.host = url->host_address();
  if (url->has_port()) {
    if (url->port().empty() || url->port_number() == 0) return std::nullopt;
    target.origin.port = url->port_number();
  } else {
    target.origin.port = target.origin.tls ? 443 : 80;
  }
  target.request_target = url->encoded_path().empty() ? "/" : std::string(url->encoded_path());
  if (url->has_query()) target.request_target += "?" + std::string(url->encoded_query());
  target.host_header = url->encoded_host_and_port();
  return target;
}

// A request a server cannot have acted on twice, so it may go again on a
// new connection when a kept-alive one turns out closed.
bool is_replayable(const std::string &method) {
  return method == "GET" || method == "HEAD" || method == "OPTIONS";
}

bool is_redirect(unsigned status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

UpstreamResult failure(std::string description) {
  UpstreamResult result;
  result.error = std::move(description);
  return result;
}

ConnectionPool &pool_of_this_loop(const asio::any_io_executor &executor) {
  return asio::use_service<ConnectionPool>(asio::query(executor, asio::execution::context));
}

// One request to one URL, on a pooled connection when there is a live one.
asio::awaitable<UpstreamResult> send_once(const UpstreamClientOptions &options,
                                          asio::ssl::context &tls, const Target &target,
                                          const UpstreamRequest &request) {
  ConnectionPool &pool = pool_of_this_loop(co_await asio::this_coro::executor);
  const std::string key = target.origin.key();
  const UpstreamConnection::Head head{request.method, target.request_target, target.host_header,
                                      &request.headers};
  const bool replayable = is_replayable(request.method);
  for (int attempt = 0;; ++attempt) {
    std::unique_ptr<UpstreamConnection> connection =
        attempt == 0 ? pool.take(key, !replayable) : nullptr;
    const bool reused = connection != nullptr;
    if (!connection) {
      std::string error;
      connection = co_await UpstreamConnection::open(target.origin, tls, options.deadlines, error);
      if (!connection) co_return failure(std::move(error));
    }
    UpstreamConnection::Exchange exchange = co_await connection->exchange(
        head, request.body.get(), options.max_body_bytes, options.deadlines);
    if (exchange.response) {
      if (exchange.reusable) pool.give_back(key, std::move(connection));
      UpstreamResult result;
      result.response = std::move(exchange.response);
      co_return result;
    }
    // A kept-alive connection the server had closed meanwhile: once more on
    // a new one, as long as nothing of the body is lost.
    if (reused && attempt == 0 && !exchange.body_taken && !exchange.answer_started) continue;
    co_return failure(std::move(exchange.error));
  }
}

}  // namespace

UpstreamClient::UpstreamClient(UpstreamClientOptions options) {
  auto shared = std::make_shared<Shared>();
  shared->options = options;
  shared->tls.set_default_verify_paths();
  shared->tls.set_verify_mode(asio::ssl::verify_peer);
  SSL_CTX_set_min_proto_version(shared->tls.native_handle(), TLS1_2_VERSION);
  shared_ = std::move(shared);
}

asio::awaitable<UpstreamResult> UpstreamClient::send(UpstreamRequest request) const {
  std::shared_ptr<const Shared> shared = shared_;
  const UpstreamClientOptions &options = shared->options;
  const std::string first_url = request.url;
  for (int redirects = 0;; ++redirects) {
    std::optional<Target> target = parse_target(request.url);
    if (!target) co_return failure("not an absolute http:// or https:// URL: " + request.url);
    UpstreamResult result = co_await send_once(options, shared->tls, *target, request);
    if (!result.ok() || !options.follow_redirects || request.body) co_return result;
    const std::optional<std::string_view> location = result.response->headers.get("Location");
    if (!is_redirect(result.response->status) || !location) co_return result;
    if (redirects >= options.max_redirects) {
      co_return failure("more than " + std::to_string(options.max_redirects) + " redirects from " +
                        first_url);
    }
    auto reference = boost::urls::parse_uri_reference(*location);
    boost::urls::url next(request.url);
    if (!reference || !next.resolve(*reference)) {
      co_return failure("invalid redirect location \"" + std::string(*location) + "\" from " +
                        request.url);
    }
    next.remove_fragment();
    request.url = std::string(next.buffer());
    request.method = "GET";
    request.headers.remove("Host");
    request.headers.remove("Content-Length");
  }
}

}  // namespace vesk::http
