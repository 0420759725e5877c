// The origin client against local servers made with the server framework.
#include "platform/transport/origin_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "echo_handler.h"
#include "platform/transport/origin_body.h"
#include "platform/transport/origin_connector.h"
#include "platform/transport/string_body.h"
#include "run_coroutine.h"
#include "test_server.h"
#include "web_server/page_fetch.h"

namespace vesk::test {
namespace {

using ::testing::HasSubstr;
using namespace std::chrono_literals;

// The echo handler, plus "/redirect/N" answering 302 to "/redirect/N-1"
// until "/redirect/0" and "/bytes/N" answering N bytes; remembers the client
// ports it saw.
class Upstream {
 public:
  http::Handler handler() {
    return [this](http::Request &request) { return answer(this, request); };
  }

  std::size_t connections_seen() {
    std::lock_guard lock(mutex_);
    return ports_.size();
  }

  std::size_t requests_seen() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  static boost::asio::awaitable<http::Response> answer(Upstream *self, http::Request &request) {
    {
      std::lock_guard lock(self->mutex_);
      self->ports_.insert(request.peer.port());
      ++self->requests_;
    }
    const std::string prefix = "/redirect/";
    if (request.path.starts_with(prefix)) {
      const int left = std::stoi(request.path.substr(prefix.size()));
      if (left == 0) co_return http::Response::text(200, "arrived");
      http::Response response = http::Response::text(302, "");
      response.headers.add("Location", prefix + std::to_string(left - 1));
      co_return response;
    }
    const std::string bytes = "/bytes/";
    if (request.path.starts_with(bytes)) {
      co_return http::Response::text(
          200, std::string(std::stoul(request.path.substr(bytes.size())), 'x'));
    }
    co_return co_await echo_handler()(request);
  }

  std::mutex mutex_;
  std::set<unsigned short> ports_;
  std::size_t requests_ = 0;
};

// A body in three pieces.
class PiecesBody final : public transport::BodySource {
 public:
  boost::asio::awaitable<transport::BodyChunk> read() override {
    transport::BodyChunk chunk;
    if (next_ < 3) {
      chunk.data = std::string(1000 + next_, char('a' + next_));
      ++next_;
    } else {
      chunk.end = true;
    }
    co_return chunk;
  }

 private:
  int next_ = 0;
};

// An answer with its body read whole.
struct Fetched {
  transport::OriginAnswer answer;
  std::string body;
  boost::system::error_code body_error;

  bool ok() const { return answer.ok() && !body_error; }
};

boost::asio::awaitable<Fetched> fetch_whole(const transport::OriginClient &client,
                                            transport::OriginRequest request) {
  Fetched fetched;
  fetched.answer = co_await client.send(std::move(request));
  if (fetched.answer.body) {
    transport::WholeBody whole = co_await transport::read_whole_body(*fetched.answer.body);
    fetched.body = std::move(whole.data);
    fetched.body_error = whole.error;
  }
  co_return fetched;
}

Fetched send(const transport::OriginClient &client, transport::OriginRequest request) {
  return run_coroutine(fetch_whole(client, std::move(request)));
}

// A client made now, so it reads the trusted roots of this moment.
transport::OriginClient client() {
  return transport::OriginClient(transport::OriginClientOptions{});
}

class OriginClientTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("SSL_CERT_FILE", server_.certificates().root_cert.c_str(), 1); }

  Upstream upstream_;
  TestServer server_{upstream_.handler()};
};

TEST_F(OriginClientTest, GetsOverPlainAndTls) {
  for (bool tls : {false, true}) {
    transport::OriginRequest request;
    request.url = server_.url(tls, "/path?q=1");
    request.headers.add("X-Dup", "one");
    request.headers.add("X-Other", "between");
    request.headers.add("X-Dup", "two");
    const Fetched result = send(client(), request);
    ASSERT_TRUE(result.ok()) << result.answer.error;
    EXPECT_EQ(result.answer.status, 200u);
    EXPECT_THAT(result.body, HasSubstr("method=GET\n"));
    EXPECT_THAT(result.body, HasSubstr("path=/path\nquery=q=1\n"));
    EXPECT_THAT(result.body, HasSubstr("x-dup=one\nx-other=between\nx-dup=two\n"));
    const transport::Headers &headers = result.answer.headers;
    // Repeated fields keep their values and their order among themselves.
    EXPECT_EQ(headers.get_all("Set-Cookie"), (std::vector<std::string>{"first=1", "second=2"}));
    EXPECT_EQ(headers.get("X-Between"), "cookies");
    EXPECT_FALSE(headers.contains("Transfer-Encoding"));
  }
}

TEST_F(OriginClientTest, HostHeaderIsTheCallersOrMadeFromTheUrl) {
  transport::OriginRequest request;
  request.url = server_.url(false, "/");
  EXPECT_THAT(send(client(), request).body,
              HasSubstr("host=127.0.0.1:" + std::to_string(server_.plain_port()) + "\n"));
  request.headers.add("Host", "store.example.test");
  EXPECT_THAT(send(client(), request).body, HasSubstr("host=store.example.test\n"));
}

struct BodyCase {
  std::string name;
  bool with_length;
};

class OriginClientBody : public OriginClientTest, public ::testing::WithParamInterface<BodyCase> {};

TEST_P(OriginClientBody, StreamsTheBodyUp) {
  transport::OriginRequest request;
  request.method = "POST";
  request.url = server_.url(true, "/upload");
  request.body = std::make_shared<PiecesBody>();
  if (GetParam().with_length) request.headers.add("Content-Length", "3003");
  const Fetched result = send(client(), request);
  ASSERT_TRUE(result.ok()) << result.answer.error;
  const std::string expected =
      std::string(1000, 'a') + std::string(1001, 'b') + std::string(1002, 'c');
  EXPECT_THAT(result.body, HasSubstr("body=complete\nbody_size=3003\n"));
  EXPECT_THAT(result.body, HasSubstr("body_checksum=" + std::to_string(checksum(expected)) + "\n"));
}

INSTANTIATE_TEST_SUITE_P(Framing, OriginClientBody,
                         ::testing::Values(BodyCase{"chunked", false},
                                           BodyCase{"content_length", true}),
                         [](const auto &info) { return info.param.name; });

boost::asio::awaitable<std::vector<unsigned>> three_requests(std::string url,
                                                             std::chrono::milliseconds pause) {
  std::vector<unsigned> statuses;
  for (int i = 0; i < 3; ++i) {
    transport::OriginRequest request;
    request.url = url;
    if (i == 1) request.body = transport::StringBody::make("posted");
    if (i == 1) request.method = "POST";
    Fetched result = co_await fetch_whole(client(), request);
    statuses.push_back(result.ok() ? result.answer.status : 0);
    boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, pause);
    co_await timer.async_wait(boost::asio::as_tuple(boost::asio::use_awaitable));
  }
  co_return statuses;
}

// Opens `count` TLS connections to `url` one after another, each carrying
// one request (the session tickets of TLS 1.3 come after the handshake);
// whether each one resumed an earlier session.
boost::asio::awaitable<std::vector<bool>> tls_connections(std::string url, int count) {
  auto executor = co_await boost::asio::this_coro::executor;
  const transport::OriginConnector connector(transport::Deadlines{}, {}, nullptr);
  const auto address = transport::parse_origin_url(url);
  std::vector<bool> resumed;
  for (int i = 0; i < count; ++i) {
    auto connected = co_await connector.connect_tls(executor, *address);
    if (!connected.stream) {
      ADD_FAILURE() << connected.error;
      break;
    }
    auto &stream = *connected.stream;
    resumed.push_back(SSL_session_reused(stream.native_handle()) == 1);
    const std::string request = "GET / HTTP/1.1\r\nHost: " + address->authority + "\r\n\r\n";
    co_await boost::asio::async_write(stream, boost::asio::buffer(request),
                                      boost::asio::as_tuple(boost::asio::use_awaitable));
    std::array<char, 4096> answer;
    co_await stream.async_read_some(boost::asio::buffer(answer),
                                    boost::asio::as_tuple(boost::asio::use_awaitable));
  }
  co_return resumed;
}

TEST_F(OriginClientTest, ANewConnectionResumesTheOriginsTlsSession) {
  const auto resumed = run_coroutine(tls_connections(server_.url(true, "/"), 3));
  EXPECT_EQ(resumed, (std::vector<bool>{false, true, true}));
}

TEST_F(OriginClientTest, KeepsTheConnectionAlive) {
  const auto statuses = run_coroutine(three_requests(server_.url(true, "/"), 0ms));
  EXPECT_EQ(statuses, (std::vector<unsigned>{200, 200, 200}));
  EXPECT_EQ(upstream_.connections_seen(), 1u);
}

TEST(OriginClient, ReconnectsWhenTheServerClosedAnIdleConnection) {
  Upstream upstream;
  http::ServerOptions options = quick_server_options();
  options.deadlines.idle_keep_alive = 100ms;
  TestServer server(upstream.handler(), options);
  const auto statuses = run_coroutine(three_requests(server.url(false, "/"), 400ms));
  EXPECT_EQ(statuses, (std::vector<unsigned>{200, 200, 200}));
  EXPECT_EQ(upstream.connections_seen(), 3u);
}

// `count` requests for `url` sent at once on one loop; their statuses (0 for
// a failure) in the order they came back.
boost::asio::awaitable<std::vector<unsigned>> requests_at_once(
    const transport::OriginClient &origin_client, std::string url, std::size_t count) {
  auto executor = co_await boost::asio::this_coro::executor;
  std::vector<unsigned> statuses;
  boost::asio::steady_timer all_back(executor, std::chrono::steady_clock::time_point::max());
  for (std::size_t i = 0; i < count; ++i) {
    boost::asio::co_spawn(
        executor,
        [&]() -> boost::asio::awaitable<void> {
          transport::OriginRequest request;
          request.url = url;
          const Fetched fetched = co_await fetch_whole(origin_client, std::move(request));
          statuses.push_back(fetched.ok() ? fetched.answer.status : 0);
          if (statuses.size() == count) all_back.cancel();
        },
        boost::asio::detached);
  }
  co_await all_back.async_wait(boost::asio::as_tuple(boost::asio::use_awaitable));
  co_return statuses;
}

// Requests past the origin's limit of open connections wait for one to
// come back instead of opening their own.
TEST_F(OriginClientTest, RequestsPastTheOriginsLimitShareItsConnections) {
  transport::OriginClientOptions options;
  options.pool.open_per_origin = 2;
  const transport::OriginClient origin_client(options);
  const auto statuses = run_coroutine(requests_at_once(origin_client, server_.url(true, "/"), 6));
  EXPECT_EQ(statuses, std::vector<unsigned>(6, 200));
  EXPECT_EQ(upstream_.connections_seen(), 2u);
}

// While an answer holds the only connection the limit allows, the next
// request waits for it only so long, then opens a connection of its own.
boost::asio::awaitable<unsigned> past_a_held_connection(std::string held, std::string next) {
  transport::OriginClientOptions options;
  options.pool.open_per_origin = 1;
  options.pool.room_wait = 100ms;
  const transport::OriginClient origin_client(options);
  transport::OriginRequest first;
  first.url = std::move(held);
  const transport::OriginAnswer unread = co_await origin_client.send(std::move(first));
  if (!unread.ok()) co_return 0;
  transport::OriginRequest then;
  then.url = std::move(next);
  const Fetched fetched = co_await fetch_whole(origin_client, std::move(then));
  co_return fetched.ok() ? fetched.answer.status : 0;
}

TEST_F(OriginClientTest, AHeldConnectionDelaysTheNextRequestOnlyForTheWait) {
  EXPECT_EQ(run_coroutine(past_a_held_connection(server_.url(false, "/bytes/1000000"),
                                                 server_.url(false, "/"))),
            200u);
  EXPECT_EQ(upstream_.connections_seen(), 2u);
}

// What became of a request given up while it waited for room.
struct GivenUp {
  boost::system::error_code failure;
  // Idle connections in the pool right after it ended.
  std::size_t idle = 0;
  // Whether a request after it was answered.
  bool next_answered = false;
};

// Sets `gone` a moment after the waiting request began, then, with
// `release`, reads the held answer to its end so that its connection comes
// back.
boost::asio::awaitable<void> give_up(bool &gone, transport::OriginAnswer &held, bool release) {
  boost::asio::steady_timer moment(co_await boost::asio::this_coro::executor, 50ms);
  co_await moment.async_wait(boost::asio::as_tuple(boost::asio::use_awaitable));
  gone = true;
  if (release) co_await transport::read_whole_body(*held.body);
}

// The origin's only connection is held by an unread answer from `held_url`
// while a request for `url` waits for room, and is given up meanwhile. With
// `release` the held connection comes back during the wait; without, the
// wait runs out first.
boost::asio::awaitable<GivenUp> given_up_while_waiting(std::string held_url, std::string url,
                                                       bool release) {
  using namespace boost::asio::experimental::awaitable_operators;
  transport::OriginClientOptions options;
  options.pool.open_per_origin = 1;
  options.pool.room_wait = release ? 10s : 100ms;
  const transport::OriginClient origin_client(options);
  auto &pool = transport::OriginPool::of(co_await boost::asio::this_coro::executor);
  transport::OriginRequest first;
  first.url = std::move(held_url);
  transport::OriginAnswer held = co_await origin_client.send(std::move(first));
  GivenUp result;
  if (!held.ok() || !held.body) co_return result;
  bool gone = false;
  transport::OriginRequest waiting;
  waiting.url = url;
  waiting.abandoned = &gone;
  const transport::OriginAnswer answer =
      co_await (origin_client.send(std::move(waiting)) && give_up(gone, held, release));
  result.failure = answer.failure;
  result.idle = pool.idle_count();
  held.body.reset();
  transport::OriginRequest next;
  next.url = std::move(url);
  result.next_answered = (co_await fetch_whole(origin_client, std::move(next))).ok();
  co_return result;
}

// A request the browser gave up on while it waited for room at the origin
// is never sent: the connection that comes back goes to the next request,
// and a wait that runs out opens no connection of its own.
TEST_F(OriginClientTest, ARequestGivenUpWhileItWaitsIsNotSent) {
  struct WaitCase {
    bool release;
    std::size_t idle;  // the held connection, once it came back
  };
  for (const WaitCase each : {WaitCase{true, 1}, WaitCase{false, 0}}) {
    SCOPED_TRACE(each.release ? "the connection comes back" : "the wait runs out");
    const std::size_t connections = upstream_.connections_seen();
    const std::size_t requests = upstream_.requests_seen();
    const GivenUp given_up = run_coroutine(given_up_while_waiting(
        server_.url(true, "/bytes/1000000"), server_.url(true, "/"), each.release));
    EXPECT_EQ(given_up.failure, boost::asio::error::operation_aborted);
    EXPECT_EQ(given_up.idle, each.idle);
    EXPECT_TRUE(given_up.next_answered);
    // The held request and the next one; the next over the held connection
    // when it came back.
    EXPECT_EQ(upstream_.requests_seen() - requests, 2u);
    EXPECT_EQ(upstream_.connections_seen() - connections, each.release ? 1u : 2u);
  }
}

TEST_F(OriginClientTest, ARequestGivenUpBeforeItStartsOpensNothing) {
  transport::OriginRequest request;
  request.url = server_.url(true, "/");
  static constexpr bool kGone = true;
  request.abandoned = &kGone;
  const Fetched fetched = send(client(), std::move(request));
  EXPECT_EQ(fetched.answer.failure, boost::asio::error::operation_aborted);
  EXPECT_THAT(fetched.answer.error, HasSubstr("gave up"));
  EXPECT_EQ(upstream_.connections_seen(), 0u);
}

// Takes the first piece of `dropped`'s body and drops the rest, then
// fetches `next` over the same event loop; whether that answer came whole.
boost::asio::awaitable<bool> drop_then_fetch(std::string dropped, std::string next) {
  const transport::OriginClient origin_client = client();
  transport::OriginRequest request;
  request.url = std::move(dropped);
  request.largest_body_piece = transport::kQueuedBodyPiece;
  {
    transport::OriginAnswer answer = co_await origin_client.send(std::move(request));
    if (!answer.ok() || !answer.body) co_return false;
    const transport::BodyChunk first = co_await answer.body->read();
    if (first.error || first.end) co_return false;
  }
  boost::asio::steady_timer settle(co_await boost::asio::this_coro::executor, 200ms);
  co_await settle.async_wait(boost::asio::as_tuple(boost::asio::use_awaitable));
  transport::OriginRequest then;
  then.url = std::move(next);
  const Fetched fetched = co_await fetch_whole(origin_client, std::move(then));
  co_return fetched.ok() && fetched.body.starts_with("method=GET\n");
}

// A body dropped with little of it left is read to its end, and the next
// request goes over its connection; with much left the connection is closed.
TEST_F(OriginClientTest, ADroppedBodyKeepsItsConnectionWhenLittleIsLeft) {
  struct DropCase {
    std::string path;
    std::size_t connections;
  };
  const std::string short_rest = "/bytes/" + std::to_string(transport::kDrainedRest);
  const DropCase cases[] = {{short_rest, 1}, {"/big", 2}};
  for (bool tls : {false, true}) {
    for (const DropCase &each : cases) {
      SCOPED_TRACE((tls ? "tls " : "plain ") + each.path);
      const std::size_t before = upstream_.connections_seen();
      EXPECT_TRUE(
          run_coroutine(drop_then_fetch(server_.url(tls, each.path), server_.url(tls, "/"))));
      EXPECT_EQ(upstream_.connections_seen() - before, each.connections);
    }
  }
}

TEST_F(OriginClientTest, RefusesAServerItDoesNotTrust) {
  setenv("SSL_CERT_FILE", "/nonexistent/ca.pem", 1);
  setenv("SSL_CERT_DIR", "/nonexistent", 1);
  transport::OriginRequest request;
  request.url = server_.url(true, "/");
  const Fetched result = send(client(), request);
  ASSERT_FALSE(result.ok());
  EXPECT_THAT(result.answer.error, HasSubstr("certificate verify failed"));
  EXPECT_THAT(result.answer.error, HasSubstr("127.0.0.1:" + std::to_string(server_.tls_port())));
}

std::uint16_t closed_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

TEST(OriginClient, ConnectionRefusedIsAnErrorValue) {
  const std::uint16_t port = closed_port();
  transport::OriginRequest request;
  request.url = "http://127.0.0.1:" + std::to_string(port) + "/";
  const Fetched result = send(client(), request);
  ASSERT_FALSE(result.ok());
  EXPECT_THAT(result.answer.error, HasSubstr("refused"));
  EXPECT_THAT(result.answer.error, HasSubstr("127.0.0.1:" + std::to_string(port) + ")"));
}

TEST(OriginClient, RejectsUrlsItCannotFetch) {
  for (const std::string url :
       {"ftp://example.test/", "/relative", "http:///nohost", "not a url"}) {
    transport::OriginRequest request;
    request.url = url;
    const Fetched result = send(client(), request);
    EXPECT_FALSE(result.ok()) << url;
    EXPECT_THAT(result.answer.error, HasSubstr(url));
  }
}

// Asks two origins at once for `count` answers each, then for one more
// from a third; returns the idle connections the loop's pool held after
// each round, and after the lifetime had passed.
boost::asio::awaitable<std::vector<std::size_t>> pool_rounds(transport::OriginClient client,
                                                             std::vector<std::string> urls,
                                                             std::chrono::milliseconds wait) {
  using namespace boost::asio::experimental::awaitable_operators;
  auto executor = co_await boost::asio::this_coro::executor;
  auto &pool = transport::OriginPool::of(executor);
  std::vector<std::size_t> idle;
  transport::OriginRequest a{"GET", urls[0], {}, nullptr};
  transport::OriginRequest b{"GET", urls[1], {}, nullptr};
  co_await (fetch_whole(client, a) && fetch_whole(client, a) && fetch_whole(client, b) &&
            fetch_whole(client, b));
  idle.push_back(pool.idle_count());
  transport::OriginRequest c{"GET", urls[2], {}, nullptr};
  co_await fetch_whole(client, c);
  idle.push_back(pool.idle_count());
  boost::asio::steady_timer timer(executor, wait);
  co_await timer.async_wait(boost::asio::as_tuple(boost::asio::use_awaitable));
  idle.push_back(pool.idle_count());
  co_return idle;
}

// Idle connections are kept per origin and in all up to their limits, the
// longest idle going first, and closed once their lifetime is over.
TEST(OriginClient, IdleConnectionsAreCappedAndSwept) {
  Upstream upstream;
  TestServer first(upstream.handler()), second(upstream.handler()), third(upstream.handler());
  transport::OriginClientOptions options;
  options.pool.per_origin = 1;
  options.pool.total = 2;
  options.pool.lifetime = 300ms;
  const auto idle = run_coroutine(
      pool_rounds(transport::OriginClient(options),
                  {first.url(false, "/"), second.url(false, "/"), third.url(false, "/")}, 1s));
  EXPECT_EQ(idle, (std::vector<std::size_t>{2, 2, 0}));
}

TEST_F(OriginClientTest, LeavesRedirectsToTheCaller) {
  transport::OriginRequest request;
  request.url = server_.url(true, "/redirect/2");
  const Fetched result = send(client(), request);
  ASSERT_TRUE(result.ok()) << result.answer.error;
  EXPECT_EQ(result.answer.status, 302u);
  EXPECT_EQ(result.answer.headers.get("Location"), "/redirect/1");
}

struct RedirectCase {
  std::string name;
  int hops;
  unsigned status;   // 0: an error
  std::string body;  // or part of the error
};

class PageFetchRedirect : public OriginClientTest,
                          public ::testing::WithParamInterface<RedirectCase> {};

TEST_P(PageFetchRedirect, FollowsUpToTenRedirects) {
  const RedirectCase &c = GetParam();
  const auto page = run_coroutine(web_server::fetch_page(
      client(), server_.url(true, "/redirect/" + std::to_string(c.hops)), 1024 * 1024));
  if (c.status == 0) {
    EXPECT_THAT(page.error, HasSubstr(c.body));
    return;
  }
  ASSERT_EQ(page.error, "");
  EXPECT_EQ(page.status, c.status);
  EXPECT_EQ(page.body, c.body);
}

INSTANTIATE_TEST_SUITE_P(Table, PageFetchRedirect,
                         ::testing::Values(RedirectCase{"followed", 3, 200, "arrived"},
                                           RedirectCase{"ten_followed", 10, 200, "arrived"},
                                           RedirectCase{"eleven_too_many", 11, 0,
                                                        "more than 10 redirects"}),
                         [](const auto &info) { return info.param.name; });

// A one-connection upstream that reads a request head and answers with
// `pieces`, pausing between them so the client sees partial reads, then
// closes.
class CannedUpstream {
 public:
  // With `reset`, the connection is reset right behind the last piece
  // instead of closed.
  explicit CannedUpstream(std::vector<std::string> pieces, bool reset = false)
      : listener_(::socket(AF_INET, SOCK_STREAM, 0)), reset_(reset) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr *>(&address), sizeof address);
    ::listen(listener_, 1);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this, pieces = std::move(pieces)] { serve(pieces); });
  }
  ~CannedUpstream() {
    ::shutdown(listener_, SHUT_RDWR);
    thread_.join();
    ::close(listener_);
  }

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

 private:
  void serve(const std::vector<std::string> &pieces) {
    const int connection = ::accept(listener_, nullptr, nullptr);
    if (connection < 0) return;
    std::string head;
    char byte;
    while (!head.ends_with("\r\n\r\n") && ::recv(connection, &byte, 1, 0) == 1) head += byte;
    for (const std::string &piece : pieces) {
      ::send(connection, piece.data(), piece.size(), MSG_NOSIGNAL);
      if (reset_ && &piece == &pieces.back()) {
        const linger abort{1, 0};
        ::setsockopt(connection, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        break;
      }
      std::this_thread::sleep_for(20ms);
    }
    ::close(connection);
  }

  int listener_;
  bool reset_;
  std::uint16_t port_ = 0;
  std::thread thread_;
};

struct FramingCase {
  std::string name;
  std::vector<std::string> pieces;
  std::string body;  // the body read, or part of the error when `fails`
  bool fails = false;
  // The origin resets the connection right behind its last piece: the body
  // fails with the reset at once, not at its deadline.
  bool reset = false;
};

class OriginClientFraming : public ::testing::TestWithParam<FramingCase> {};

TEST_P(OriginClientFraming, ReadsTheWholeAnswer) {
  const FramingCase &c = GetParam();
  CannedUpstream upstream(c.pieces, c.reset);
  transport::OriginRequest request;
  request.url = upstream.url();
  const Fetched result = send(client(), request);
  if (c.fails) {
    ASSERT_TRUE(result.answer.ok()) << result.answer.error;
    EXPECT_TRUE(result.body_error);
    if (c.reset) {
      EXPECT_EQ(result.body_error, boost::asio::error::connection_reset)
          << result.body_error.message();
    }
    return;
  }
  ASSERT_TRUE(result.ok()) << result.answer.error;
  EXPECT_EQ(result.answer.status, 200u);
  EXPECT_EQ(result.body, c.body);
}

const std::string kLargeBody = [] {
  std::string body(200 * 1024 + 3, '\0');
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('a' + i % 26);
  return body;
}();

INSTANTIATE_TEST_SUITE_P(
    Table, OriginClientFraming,
    ::testing::Values(
        FramingCase{"length_over_several_reads",
                    {"HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kLargeBody.size()) +
                         "\r\n\r\n" + kLargeBody.substr(0, 100),
                     kLargeBody.substr(100, 70000), kLargeBody.substr(70100)},
                    kLargeBody},
        FramingCase{"chunked",
                    {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n",
                     "2\r\nde\r\n0\r\n\r\n"},
                    "abcde"},
        FramingCase{
            "until_close", {"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nab", "cd"}, "abcd"},
        FramingCase{
            "interim_then_answer",
            {"HTTP/1.1 100 Continue\r\n\r\n", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"},
            "ok"},
        FramingCase{
            "length_with_the_head", {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello"}, "hello"},
        FramingCase{"chunked_with_the_head",
                    {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                     "3\r\nabc\r\n4000\r\n" +
                     kLargeBody.substr(0, 0x4000) + "\r\n0\r\n\r\n"},
                    "abc" + kLargeBody.substr(0, 0x4000)},
        FramingCase{
            "length_cut_short", {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabcd"}, "", true},
        FramingCase{"length_cut_by_a_reset",
                    {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nab", "cd"},
                    "",
                    true,
                    true}),
    [](const auto &info) { return info.param.name; });

TEST(OriginClient, HandsOnTheAnswersFieldsInOrderWithoutHopByHopOnes) {
  CannedUpstream upstream(
      {"HTTP/1.1 201 Created\r\nSet-Cookie: a=1\r\nX-Trace: 7\r\n"
       "Connection: keep-alive, X-Trace\r\nset-cookie: b=2\r\n"
       "Content-Length: 2\r\n\r\nok"});
  transport::OriginRequest request;
  request.url = upstream.url();
  const Fetched result = send(client(), request);
  ASSERT_TRUE(result.ok()) << result.answer.error;
  EXPECT_EQ(result.answer.status, 201u);
  EXPECT_EQ(result.answer.reason, "Created");
  EXPECT_EQ(
      result.answer.headers,
      (transport::Headers{{"Set-Cookie", "a=1"}, {"set-cookie", "b=2"}, {"Content-Length", "2"}}));
  EXPECT_EQ(result.body, "ok");
}

// The sizes of the pieces an answer's body came in; the first read waits
// `settle` first, so whatever the origin sends at once has arrived.
struct Pieces {
  std::vector<std::size_t> sizes;
  std::string body;
  bool ok = false;
};

boost::asio::awaitable<Pieces> read_pieces(transport::OriginRequest request,
                                           std::chrono::milliseconds settle) {
  Pieces pieces;
  transport::OriginAnswer answer = co_await client().send(std::move(request));
  if (!answer.ok() || !answer.body) co_return pieces;
  boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, settle);
  co_await timer.async_wait(boost::asio::as_tuple(boost::asio::use_awaitable));
  for (;;) {
    transport::BodyChunk chunk = co_await answer.body->read();
    if (chunk.error) co_return pieces;
    if (chunk.end) break;
    pieces.sizes.push_back(chunk.data.size());
    pieces.body += chunk.data;
  }
  pieces.ok = true;
  co_return pieces;
}

// A client that writes each piece as it comes gets pieces as large as it
// asks for, over TLS too, where each read opens one record; one that queues
// them gets small ones.
TEST_F(OriginClientTest, BodyPiecesAreAsLargeAsTheClientAsks) {
  for (bool tls : {false, true}) {
    for (std::size_t largest : {transport::kQueuedBodyPiece, transport::kWrittenBodyPiece}) {
      SCOPED_TRACE((tls ? "tls, pieces of " : "plain, pieces of ") + std::to_string(largest));
      transport::OriginRequest request;
      request.url = server_.url(tls, "/big");
      request.largest_body_piece = largest;
      const Pieces pieces = run_coroutine(read_pieces(request, 100ms));
      ASSERT_TRUE(pieces.ok);
      EXPECT_EQ(pieces.body, big_answer_body());
      EXPECT_EQ(*std::max_element(pieces.sizes.begin(), pieces.sizes.end()), largest);
    }
  }
}

// Room left in a piece does not make it wait for bytes the origin has not
// sent yet.
TEST(OriginClient, HandsOnWhatHasArrivedWithoutWaitingToFillAPiece) {
  CannedUpstream upstream({"HTTP/1.1 200 OK\r\nContent-Length: 300\r\n\r\n" + std::string(100, 'a'),
                           std::string(200, 'b')});
  transport::OriginRequest request;
  request.url = upstream.url();
  request.largest_body_piece = transport::kWrittenBodyPiece;
  const Pieces pieces = run_coroutine(read_pieces(request, 0ms));
  ASSERT_TRUE(pieces.ok);
  EXPECT_EQ(pieces.sizes, (std::vector<std::size_t>{100, 200}));
}

}  // namespace
}  // namespace vesk::test
