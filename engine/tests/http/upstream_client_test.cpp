// The upstream client against local servers made with the server framework.
#include "platform/http/upstream_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "echo_handler.h"
#include "platform/http/string_body.h"
#include "run_coroutine.h"
#include "test_server.h"

namespace vesk::test {
namespace {

using ::testing::HasSubstr;
using namespace std::chrono_literals;

// The echo handler, plus "/redirect/N" answering 302 to "/redirect/N-1"
// until "/redirect/0"; remembers the client ports it saw.
class Upstream {
 public:
  http::Handler handler() {
    return [this](http::Request &request) { return answer(this, request); };
  }

  std::size_t connections_seen() {
    std::lock_guard lock(mutex_);
    return ports_.size();
  }

 private:
  static boost::asio::awaitable<http::Response> answer(Upstream *self, http::Request &request) {
    {
      std::lock_guard lock(self->mutex_);
      self->ports_.insert(request.peer.port());
    }
    const std::string prefix = "/redirect/";
    if (request.path.starts_with(prefix)) {
      const int left = std::stoi(request.path.substr(prefix.size()));
      if (left == 0) co_return http::Response::text(200, "arrived");
      http::Response response = http::Response::text(302, "");
      response.headers.add("Location", prefix + std::to_string(left - 1));
      co_return response;
    }
    co_return co_await echo_handler()(request);
  }

  std::mutex mutex_;
  std::set<unsigned short> ports_;
};

// A body in three pieces.
class PiecesBody final : public http::BodySource {
 public:
  boost::asio::awaitable<http::BodyChunk> read() override {
    http::BodyChunk chunk;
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

http::UpstreamResult send(http::UpstreamClient client, http::UpstreamRequest request) {
  return run_coroutine(client.send(std::move(request)));
}

class UpstreamClientTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("SSL_CERT_FILE", server_.certificates().root_cert.c_str(), 1); }

  Upstream upstream_;
  TestServer server_{upstream_.handler()};
};

TEST_F(UpstreamClientTest, GetsOverPlainAndTls) {
  for (bool tls : {false, true}) {
    http::UpstreamRequest request;
    request.url = server_.url(tls, "/path?q=1");
    request.headers.add("X-Dup", "one");
    request.headers.add("X-Other", "between");
    request.headers.add("X-Dup", "two");
    const http::UpstreamResult result = send(http::UpstreamClient(), request);
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(result.response->status, 200u);
    EXPECT_THAT(result.response->body, HasSubstr("method=GET\n"));
    EXPECT_THAT(result.response->body, HasSubstr("path=/path\nquery=q=1\n"));
    EXPECT_THAT(result.response->body, HasSubstr("x-dup=one\nx-other=between\nx-dup=two\n"));
    const http::Headers &headers = result.response->headers;
    const auto cookie = std::find_if(headers.begin(), headers.end(),
                                     [](const auto &field) { return field.name == "Set-Cookie"; });
    ASSERT_GE(std::distance(cookie, headers.end()), 3);
    EXPECT_EQ(cookie[0], (http::HeaderField{"Set-Cookie", "first=1"}));
    EXPECT_EQ(cookie[1], (http::HeaderField{"X-Between", "cookies"}));
    EXPECT_EQ(cookie[2], (http::HeaderField{"Set-Cookie", "second=2"}));
    EXPECT_FALSE(headers.contains("Transfer-Encoding"));
  }
}

TEST_F(UpstreamClientTest, HostHeaderIsTheCallersOrMadeFromTheUrl) {
  http::UpstreamRequest request;
  request.url = server_.url(false, "/");
  EXPECT_THAT(send(http::UpstreamClient(), request).response->body,
              HasSubstr("host=127.0.0.1:" + std::to_string(server_.plain_port()) + "\n"));
  request.headers.add("Host", "store.example.test");
  EXPECT_THAT(send(http::UpstreamClient(), request).response->body,
              HasSubstr("host=store.example.test\n"));
}

struct BodyCase {
  std::string name;
  bool with_length;
};

class UpstreamClientBody : public UpstreamClientTest,
                           public ::testing::WithParamInterface<BodyCase> {};

TEST_P(UpstreamClientBody, StreamsTheBodyUp) {
  http::UpstreamRequest request;
  request.method = "POST";
  request.url = server_.url(true, "/upload");
  request.body = std::make_shared<PiecesBody>();
  if (GetParam().with_length) request.headers.add("Content-Length", "3003");
  const http::UpstreamResult result = send(http::UpstreamClient(), request);
  ASSERT_TRUE(result.ok()) << result.error;
  const std::string expected =
      std::string(1000, 'a') + std::string(1001, 'b') + std::string(1002, 'c');
  EXPECT_THAT(result.response->body, HasSubstr("body=complete\nbody_size=3003\n"));
  EXPECT_THAT(result.response->body,
              HasSubstr("body_checksum=" + std::to_string(checksum(expected)) + "\n"));
}

INSTANTIATE_TEST_SUITE_P(Framing, UpstreamClientBody,
                         ::testing::Values(BodyCase{"chunked", false},
                                           BodyCase{"content_length", true}),
                         [](const auto &info) { return info.param.name; });

boost::asio::awaitable<std::vector<unsigned>> three_requests(http::UpstreamClient client,
                                                             std::string url,
                                                             std::chrono::milliseconds pause) {
  std::vector<unsigned> statuses;
  for (int i = 0; i < 3; ++i) {
    http::UpstreamRequest request;
    request.url = url;
    if (i == 1) request.body = http::StringBody::make("posted");
    if (i == 1) request.method = "POST";
    http::UpstreamResult result = co_await client.send(request);
    statuses.push_back(result.ok() ? result.response->status : 0);
    boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, pause);
    co_await timer.async_wait(boost::asio::as_tuple(boost::asio::use_awaitable));
  }
  co_return statuses;
}

TEST_F(UpstreamClientTest, KeepsTheConnectionAlive) {
  const auto statuses =
      run_coroutine(three_requests(http::UpstreamClient(), server_.url(true, "/"), 0ms));
  EXPECT_EQ(statuses, (std::vector<unsigned>{200, 200, 200}));
  EXPECT_EQ(upstream_.connections_seen(), 1u);
}

TEST(UpstreamClient, ReconnectsWhenTheServerClosedAnIdleConnection) {
  Upstream upstream;
  http::ServerOptions options = quick_server_options();
  options.deadlines.idle_keep_alive = 100ms;
  TestServer server(upstream.handler(), options);
  const auto statuses =
      run_coroutine(three_requests(http::UpstreamClient(), server.url(false, "/"), 400ms));
  EXPECT_EQ(statuses, (std::vector<unsigned>{200, 200, 200}));
  EXPECT_EQ(upstream.connections_seen(), 3u);
}

TEST_F(UpstreamClientTest, RefusesAServerItDoesNotTrust) {
  setenv("SSL_CERT_FILE", "/nonexistent/ca.pem", 1);
  setenv("SSL_CERT_DIR", "/nonexistent", 1);
  http::UpstreamRequest request;
  request.url = server_.url(true, "/");
  const http::UpstreamResult result = send(http::UpstreamClient(), request);
  ASSERT_FALSE(result.ok());
  EXPECT_THAT(result.error, HasSubstr("certificate verify failed"));
  EXPECT_THAT(result.error, HasSubstr("127.0.0.1:" + std::to_string(server_.tls_port())));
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

TEST(UpstreamClient, ConnectionRefusedIsAnErrorValue) {
  const std::uint16_t port = closed_port();
  http::UpstreamRequest request;
  request.url = "http://127.0.0.1:" + std::to_string(port) + "/";
  const http::UpstreamResult result = send(http::UpstreamClient(), request);
  ASSERT_FALSE(result.ok());
  EXPECT_THAT(result.error, HasSubstr("refused"));
  EXPECT_THAT(result.error, HasSubstr("(127.0.0.1:" + std::to_string(port) + ")"));
}

TEST(UpstreamClient, RejectsUrlsItCannotFetch) {
  for (const std::string url :
       {"ftp://example.test/", "/relative", "http:///nohost", "not a url"}) {
    http::UpstreamRequest request;
    request.url = url;
    const http::UpstreamResult result = send(http::UpstreamClient(), request);
    EXPECT_FALSE(result.ok()) << url;
    EXPECT_THAT(result.error, HasSubstr(url));
  }
}

struct RedirectCase {
  std::string name;
  bool follow;
  int hops;
  unsigned status;   // 0: an error
  std::string body;  // or part of the error
};

class UpstreamClientRedirect : public UpstreamClientTest,
                               public ::testing::WithParamInterface<RedirectCase> {};

TEST_P(UpstreamClientRedirect, FollowsOnlyWhenAsked) {
  const RedirectCase &c = GetParam();
  http::UpstreamClientOptions options;
  options.follow_redirects = c.follow;
  http::UpstreamRequest request;
  request.url = server_.url(true, "/redirect/" + std::to_string(c.hops));
  const http::UpstreamResult result = send(http::UpstreamClient(options), request);
  if (c.status == 0) {
    ASSERT_FALSE(result.ok());
    EXPECT_THAT(result.error, HasSubstr(c.body));
    return;
  }
  ASSERT_TRUE(result.ok()) << result.error;
  EXPECT_EQ(result.response->status, c.status);
  EXPECT_EQ(result.response->body, c.body);
}

INSTANTIATE_TEST_SUITE_P(
    Table, UpstreamClientRedirect,
    ::testing::Values(RedirectCase{"not_followed_by_default", false, 2, 302, ""},
                      RedirectCase{"followed", true, 3, 200, "arrived"},
                      RedirectCase{"ten_followed", true, 10, 200, "arrived"},
                      RedirectCase{"eleven_too_many", true, 11, 0, "more than 10 redirects"}),
    [](const auto &info) { return info.param.name; });

// A one-connection upstream that reads a request head and answers with
// `pieces`, pausing between them so the client sees partial reads, then
// closes.
class CannedUpstream {
 public:
  explicit CannedUpstream(std::vector<std::string> pieces)
      : listener_(::socket(AF_INET, SOCK_STREAM, 0)) {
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
      std::this_thread::sleep_for(20ms);
    }
    ::close(connection);
  }

  int listener_;
  std::uint16_t port_ = 0;
  std::thread thread_;
};

struct FramingCase {
  std::string name;
  std::vector<std::string> pieces;
  std::string body;  // the body read, or part of the error when `fails`
  bool fails = false;
};

class UpstreamClientFraming : public ::testing::TestWithParam<FramingCase> {};

TEST_P(UpstreamClientFraming, ReadsTheWholeAnswer) {
  const FramingCase &c = GetParam();
  CannedUpstream upstream(c.pieces);
  http::UpstreamRequest request;
  request.url = upstream.url();
  const http::UpstreamResult result = send(http::UpstreamClient(), request);
  if (c.fails) {
    ASSERT_FALSE(result.ok());
    EXPECT_THAT(result.error, HasSubstr(c.body));
    return;
  }
  ASSERT_TRUE(result.ok()) << result.error;
  EXPECT_EQ(result.response->status, 200u);
  EXPECT_EQ(result.response->body, c.body);
}

const std::string kLargeBody = [] {
  std::string body(200 * 1024 + 3, '\0');
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('a' + i % 26);
  return body;
}();

INSTANTIATE_TEST_SUITE_P(
    Table, UpstreamClientFraming,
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
        FramingCase{"length_cut_short",
                    {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabcd"},
                    "reading the answer failed",
                    true}),
    [](const auto &info) { return info.param.name; });

}  // namespace
}  // namespace vesk::test
