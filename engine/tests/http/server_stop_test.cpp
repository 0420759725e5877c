// Graceful and immediate stops with requests in flight.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <future>
#include <thread>

#include "process.h"
#include "raw_client.h"
#include "test_server.h"

namespace vesk::test {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using namespace std::chrono_literals;

// Answers "/slow" after `delay` (signalling when it started) and anything
// else at once.
class SlowHandler {
 public:
  explicit SlowHandler(std::chrono::milliseconds delay) : delay_(delay) {}

  http::Handler handler() {
    return [this](http::Request &request) { return answer(this, request); };
  }

  void wait_until_started() {
    ASSERT_EQ(started_.get_future().wait_for(10s), std::future_status::ready);
  }

 private:
  static boost::asio::awaitable<http::Response> answer(SlowHandler *self, http::Request &request) {
    if (request.path == "/slow") {
      self->started_.set_value();
      boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, self->delay_);
      co_await timer.async_wait(boost::asio::as_tuple(boost::asio::use_awaitable));
      co_return http::Response::text(200, "slow done");
    }
    co_return http::Response::text(200, "quick");
  }

  std::chrono::milliseconds delay_;
  std::promise<void> started_;
};

bool refuses_connections(std::uint16_t port) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (!RawClient::can_connect(port)) return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

struct GracefulCase {
  std::string name;
  std::vector<std::string> client;  // before the URL
  bool tls;
};

class ServerGracefulStop : public ::testing::TestWithParam<GracefulCase> {};

TEST_P(ServerGracefulStop, LetsTheRunningRequestFinishAndRefusesNewOnes) {
  SlowHandler slow(800ms);
  TestServer server(slow.handler());
  std::vector<std::string> argv = GetParam().client;
  if (argv.front() == "curl") {
    argv.erase(argv.begin());
    argv = server.curl(argv);
  }
  argv.push_back(server.url(GetParam().tls, "/slow"));
  auto client = std::async(std::launch::async, [argv] { return run_process(argv); });
  slow.wait_until_started();

  server.server().stop_gracefully();
  EXPECT_TRUE(refuses_connections(GetParam().tls ? server.tls_port() : server.plain_port()));
  const ProcessResult result = client.get();
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_THAT(result.out, HasSubstr("slow done"));
  server.server().wait();
}

INSTANTIATE_TEST_SUITE_P(Clients, ServerGracefulStop,
                         ::testing::Values(GracefulCase{"h1_plain", {"curl", "--http1.1"}, false},
                                           GracefulCase{"h2_curl", {"curl", "--http2"}, true},
                                           GracefulCase{"h2_nghttp", {"nghttp"}, true}),
                         [](const auto &info) { return info.param.name; });

TEST(ServerStop, GracefulTimeoutEndsRequestsThatRunOn) {
  SlowHandler slow(1h);
  http::ServerOptions options = quick_server_options();
  options.deadlines.graceful_stop = 300ms;
  TestServer server(slow.handler(), options);
  auto client = std::async(std::launch::async, [&] {
    return run_process(server.curl({"--http1.1", server.url(false, "/slow")}));
  });
  slow.wait_until_started();
  server.server().stop_gracefully();
  server.server().wait();
  EXPECT_NE(client.get().exit_code, 0);
}

TEST(ServerStop, IdleKeepAliveConnectionClosesOnGracefulStop) {
  SlowHandler slow(0ms);
  http::ServerOptions options = quick_server_options();
  options.deadlines.idle_keep_alive = 1h;
  TestServer server(slow.handler(), options);
  RawClient client(server.plain_port());
  client.send("GET /quick HTTP/1.1\r\nHost: t\r\n\r\n");
  EXPECT_THAT(client.read_answer(), StartsWith("HTTP/1.1 200 OK\r\n"));
  server.server().stop_gracefully();
  EXPECT_TRUE(client.closed_within(5s));
  server.server().wait();
}

TEST(ServerStop, HandleStopsTheServerAndOutlivesIt) {
  SlowHandler slow(0ms);
  http::ServerHandle handle;
  {
    TestServer server(slow.handler());
    handle = server.server().handle();
    handle.stop_gracefully();
    server.server().wait();
  }
  handle.stop_now();  // the server is gone: nothing happens
}

TEST(ServerStop, BindReportsAPortInUse) {
  SlowHandler slow(0ms);
  TestServer server(slow.handler());
  http::Server second(quick_server_options(), [&](std::size_t) { return slow.handler(); });
  const boost::system::error_code error = second.bind("127.0.0.1", server.plain_port());
  EXPECT_EQ(error, boost::asio::error::address_in_use) << error.message();
}

}  // namespace
}  // namespace vesk::test
