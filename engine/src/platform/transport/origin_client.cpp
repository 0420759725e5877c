#include "platform/transport/origin_client.h"

#include <boost/asio/this_coro.hpp>
#include <charconv>

#include "platform/transport/chunk_framer.h"
#include "platform/transport/hop_by_hop.h"
#include "platform/transport/http_error.h"
#include "platform/transport/origin_body.h"
#include "platform/transport/string_body.h"

namespace vesk::transport {
namespace {

namespace asio = boost::asio;

constexpr std::size_t kHeaderLimit = 64 * 1024;

// What became of a request before its answer's head was read.
struct Exchange {
  boost::system::error_code error;
  bool body_started = false;
  // Set when the request's own body failed (the client went away, or sent
  // a malformed body), not the origin.
  std::string body_error;
  boost::system::error_code body_failure;
};

// A request the origin cannot have acted on twice, so it may go again on a
// new connection when a kept-alive one turns out closed.
bool is_replayable(const std::string &method) {
  return method == "GET" || method == "HEAD" || method == "OPTIONS";
}

std::optional<std::uint64_t> declared_length(const Headers &headers) {
  const auto text = headers.get("Content-Length");
  if (!text) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
  return value;
}

// Methods whose request always carries a length, if only zero.
bool expects_body(const std::string &method) {
  return method == "POST" || method == "PUT" || method == "PATCH";
}

// How the request body goes out: of the length declared by the caller, in
// chunks (a body whose length is unknown), or none at all.
enum class Framing { declared, chunked, none };

// The request's head; its headers are end-to-end already (see send).
std::string request_head(const OriginRequest &request, const OriginAddress &address,
                         Framing framing) {
  const auto &fields = request.headers;
  std::size_t size = request.method.size() + address.target.size() + address.authority.size() + 64;
  for (const auto &field : fields) size += field.name.size() + field.value.size() + 4;
  std::string head;
  head.reserve(size);
  head.append(request.method).append(" ").append(address.target).append(" HTTP/1.1\r\n");
  if (!fields.contains("Host")) head.append("Host: ").append(address.authority).append("\r\n");
  for (const auto &field : fields) {
    if (header_name_equals(field.name, "Expect") ||
        header_name_equals(field.name, "HTTP2-Settings")) {
      continue;
    }
    head.append(field.name).append(": ").append(field.value).append("\r\n");
  }
  if (framing == Framing::chunked) head += "Transfer-Encoding: chunked\r\n";
  if (framing == Framing::none && expects_body(request.method)) head += "Content-Length: 0\r\n";
  head += "\r\n";
  return head;
}

Exchange body_failed(std::string text, boost::system::error_code code) {
  Exchange exchange;
  exchange.error = code;
  exchange.body_started = true;
  exchange.body_error = std::move(text);
  exchange.body_failure = code;
  return exchange;
}

Exchange unreadable_body(const boost::system::error_code &code) {
  return body_failed("the request body could not be read: " + code.message(), code);
}

// Writes the head and streams the body; each write has the upstream body
// deadline. The body's first piece is read before the head goes out: a body
// that turns out empty is sent as none (a GET is no chunked upload), and a
// short body leaves in the same write as the head.
asio::awaitable<Exchange> write_request(OriginConnection &connection, const OriginRequest &request,
                                        const OriginAddress &address, const Deadlines &deadlines) {
  Exchange exchange;
  const auto declared = declared_length(request.headers);
  BodyChunk chunk;
  chunk.end = true;
  if (request.body) {
    // A body already whole (most often none at all) needs no read.
    if (auto whole = request.body->take_whole()) {
      chunk.data = std::move(*whole);
      chunk.end = chunk.data.empty();
    } else {
      chunk = co_await request.body->read();
      if (chunk.error) co_return unreadable_body(chunk.error);
    }
  }
  const Framing framing = declared    ? Framing::declared
                          : chunk.end ? Framing::none
                                      : Framing::chunked;
  std::string pending = request_head(request, address, framing);
  std::uint64_t sent = 0;
  while (!chunk.end) {
    exchange.body_started = true;
    sent += chunk.data.size();
    if (declared && sent > *declared) {
      co_return body_failed("the request body is longer than its Content-Length",
                            make_error_code(http_error::malformed_body));
    }
    if (framing == Framing::chunked) {
      append_chunk(pending, chunk.data);
    } else {
      pending += chunk.data;
    }
    connection.expires_after(deadlines.upstream_body);
    if (!connection.start_write(pending, exchange.error)) {
      exchange.error = std::get<0>(co_await connection.finish_write());
    }
    if (exchange.error) co_return exchange;
    pending.clear();
    chunk = co_await request.body->read();
    if (chunk.error) co_return unreadable_body(chunk.error);
  }
  if (declared && sent != *declared) {
    co_return body_failed("the request body is shorter than its Content-Length",
                          make_error_code(http_error::malformed_body));
  }
  if (framing == Framing::chunked) pending += kLastChunk;
  if (!pending.empty()) {
    connection.expires_after(deadlines.upstream_body);
    if (!connection.start_write(pending, exchange.error)) {
      exchange.error = std::get<0>(co_await connection.finish_write());
    }
  }
  co_return exchange;
}

// A parser for the next answer head.
std::unique_ptr<ResponseParser> head_parser(bool head_request) {
  auto parser = std::make_unique<ResponseParser>();
  parser->header_limit(kHeaderLimit);
  if (head_request) parser->skip(true);
  return parser;
}

// Whether an answer is the final one: 1xx answers other than 101 are
// dropped, and the caller gets only the final answer.
bool is_final(const ResponseParser &parser) {
  return parser.status < 100 || parser.status >= 200 || parser.status == 101;
}

OriginAnswer failure(std::string error, boost::system::error_code code) {
  OriginAnswer answer;
  answer.status = 502;
  answer.reason = "Bad Gateway";
  answer.error = std::move(error);
  answer.failure = code;
  return answer;
}

bool abandoned(const OriginRequest &request) {
  return request.abandoned != nullptr && *request.abandoned;
}

OriginAnswer abandoned_failure(const std::string &key) {
  return failure("the client gave up on the request before it was sent (" + key + ")",
                 asio::error::operation_aborted);
}

asio::awaitable<std::shared_ptr<OriginConnection>> open(const OriginConnector &connector,
                                                        const OriginAddress &address,
                                                        OriginAnswer &failed) {
  auto executor = co_await asio::this_coro::executor;
  if (address.tls) {
    auto connected = co_await connector.connect_tls(executor, address);
    if (connected.stream) {
      co_return make_origin_connection(std::move(*connected.stream), address.origin_key);
    }
    failed = failure(std::move(connected.error), connected.failure);
    co_return nullptr;
  }
  auto connected = co_await connector.connect_tcp(executor, address);
  if (connected.stream) {
    co_return make_origin_connection(std::move(*connected.stream), address.origin_key);
  }
  failed = failure(std::move(connected.error), connected.failure);
  co_return nullptr;
}

// A connection for a request the pool had none for: over HTTP/2 when the
// origin speaks it, in which case the answer (or failure) comes back from
// here, else an HTTP/1.1 connection in `connection`: a new one, once the
// origin has room for it, or (`may_reuse`) one that came back idle while
// the request waited for room, which sets `reused`. None when `connection`
// is set.
asio::awaitable<std::optional<OriginAnswer>> connect(
    const OriginClientOptions &options, const OriginConnector &connector, OriginPool &pool,
    const OriginRequest &request, const OriginAddress &address, const std::string &key,
    bool may_reuse, std::shared_ptr<OriginConnection> &connection, bool &reused) {
  if (abandoned(request)) co_return abandoned_failure(key);
  if (address.tls && options.offer_h2 && !pool.h2().speaks_http1(key)) {
    auto routed = co_await pool.h2().send(request, address, connector, options.deadlines);
    if (routed.answer) co_return std::move(routed.answer);
    if (!routed.use_http1) co_return failure(std::move(routed.error), routed.failure);
    if (routed.http1_connection) {
      connection = make_origin_connection(std::move(*routed.http1_connection), key);
      connection->slot = pool.count_open(key);
      co_return std::nullopt;
    }
  }
  if (may_reuse) {
    connection = co_await pool.wait_for_room(key, options.pool, !is_replayable(request.method));
    reused = connection != nullptr;
    if (reused) co_return std::nullopt;
    if (abandoned(request)) co_return abandoned_failure(key);
  }
  OpenConnectionSlot slot = pool.count_open(key);
  OriginAnswer failed;
  connection = co_await open(connector, address, failed);
  if (!connection) co_return failed;
  connection->slot = std::move(slot);
  co_return std::nullopt;
}

// Why an exchange brought no answer head.
OriginAnswer exchange_failure(Exchange &exchange, const std::string &key) {
  if (!exchange.body_error.empty()) {
    return failure(std::move(exchange.body_error), exchange.body_failure);
  }
  return failure(exchange.error.message() + " (" + key + ")", exchange.error);
}

// The answer whose head `parser` holds. Its body is what the connection's
// buffer holds when that is all of it, else it streams from the connection;
// the connection goes back to the pool once the answer is complete.
OriginAnswer take_answer(std::shared_ptr<OriginConnection> connection,
                         std::unique_ptr<ResponseParser> parser, const OriginRequest &request,
                         const std::string &key, const OriginClientOptions &options,
                         OriginPool &pool, const asio::any_io_executor &executor) {
  OriginAnswer answer;
  answer.status = parser->status;
  answer.reason = std::move(parser->reason);
  answer.headers = end_to_end(std::move(parser->headers));
  if (const auto length = parser->content_length()) answer.content_length = *length;
  const OriginPoolLimits limits = options.pool;
  if (connection->holds_rest_of_body(*parser)) {
    std::string body;
    if (const auto ec = connection->take_buffered_body(*parser, body)) {
      return failure(ec.message() + " (" + key + ")", ec);
    }
    answer.body = StringBody::make(std::move(body));
  }
  if (parser->is_done()) {
    if (parser->keep_alive()) pool.give_back(std::move(connection), limits, executor);
  } else {
    answer.body = std::make_shared<OriginBody>(
        std::move(connection), std::move(parser), request.largest_body_piece,
        options.deadlines.upstream_body,
        [&pool, limits, executor](std::shared_ptr<OriginConnection> done) {
          pool.give_back(std::move(done), limits, executor);
        },
        executor);
  }
  return answer;
}

}  // namespace

OriginClient::OriginClient(OriginClientOptions options)
    : options_(std::move(options)),
      connector_(std::make_shared<OriginConnector>(options_.deadlines, options_.names,
                                                   options_.refused_targets)) {}

// GCC 12 takes Asio's frame allocation (aligned_alloc, freed by its matching
// aligned_delete) for a mismatch once this coroutine's frame is inlined.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
asio::awaitable<OriginAnswer> OriginClient::send(OriginRequest request) const {
  const auto address = parse_origin_url(request.url);
  if (!address) {
    co_return failure("not an absolute http:// or https:// URL: " + request.url,
                      asio::error::invalid_argument);
  }
  request.headers = end_to_end(std::move(request.headers));
  auto executor = co_await asio::this_coro::executor;
  OriginPool &pool = OriginPool::of(executor);
  const std::string &key = address->origin_key;
  const auto &deadlines = options_.deadlines;
  const bool replayable = is_replayable(request.method);

  // The coroutine only waits: what it does between waits is in plain
  // functions, so that its frame stays small enough for Asio to recycle.
  for (int attempt = 0;; ++attempt) {
    auto connection = attempt == 0 ? pool.take(key, !replayable) : nullptr;
    bool reused = connection != nullptr;
    if (!connection) {
      auto ended = co_await connect(options_, *connector_, pool, request, *address, key,
                                    attempt == 0, connection, reused);
      if (ended) co_return std::move(*ended);
    }
    if (abandoned(request)) {
      pool.give_back(std::move(connection), options_.pool, executor);
      co_return abandoned_failure(key);
    }
    auto exchange = co_await write_request(*connection, request, *address, deadlines);
    std::unique_ptr<ResponseParser> parser;
    if (!exchange.error) {
      // Answer heads until the final one, read here rather than in a
      // coroutine of their own.
      connection->expires_after(deadlines.upstream_answer_head);
      do {
        parser = head_parser(request.method == "HEAD");
        exchange.error = co_await connection->read_header(*parser, request.largest_body_piece);
      } while (!exchange.error && !is_final(*parser));
    }
    if (exchange.error) {
      // A kept-alive connection the origin closed meanwhile: once more on a
      // fresh one, as long as nothing of the body is lost.
      if (reused && !exchange.body_started && !(parser && parser->got_some())) continue;
      co_return exchange_failure(exchange, key);
    }
    co_return take_answer(std::move(connection), std::move(parser), request, key, options_, pool,
                          executor);
  }
}
#pragma GCC diagnostic pop

}  // namespace vesk::transport
