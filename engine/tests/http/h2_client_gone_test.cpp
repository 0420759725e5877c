// An HTTP/2 handler can tell that its client has given up on the request:
// the client reset the stream, or closed the connection.
#include <gtest/gtest.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <future>
#include <memory>

#include "h2_frame_client.h"
#include "test_server.h"

namespace vesk::test {
namespace {

using namespace std::chrono_literals;
using Frame = H2FrameClient;

// What the handler saw of its client: at the start, and whether it saw it
// go within 10 s.
struct Seen {
  bool gone_at_start = true;
  bool gone_later = false;
};

struct Handshake {
  std::promise<void> started;
  std::promise<Seen> seen;
};

http::Handler watch_the_client(std::shared_ptr<Handshake> handshake) {
  return [handshake](http::Request &request) -> boost::asio::awaitable<http::Response> {
    Seen seen;
    seen.gone_at_start = request.client_gone == nullptr || *request.client_gone;
    handshake->started.set_value();
    boost::asio::steady_timer tick(co_await boost::asio::this_coro::executor);
    for (int i = 0; i < 1000 && !seen.gone_at_start; ++i) {
      if ((seen.gone_later = *request.client_gone)) break;
      tick.expires_after(10ms);
      co_await tick.async_wait(boost::asio::as_tuple(boost::asio::use_awaitable));
    }
    handshake->seen.set_value(seen);
    co_return http::Response::text(200, "too late\n");
  };
}

TEST(H2ClientGone, TheHandlerSeesTheClientGiveUp) {
  for (const bool reset : {true, false}) {
    SCOPED_TRACE(reset ? "the stream reset" : "the connection closed");
    auto handshake = std::make_shared<Handshake>();
    auto started = handshake->started.get_future();
    auto seen = handshake->seen.get_future();
    TestServer server(watch_the_client(handshake));
    {
      H2FrameClient client(server.tls_port());
      client.send_frame(Frame::kSettings, 0, 0, "");
      // GET https "/" with the authority "t".
      client.send_frame(Frame::kHeaders, Frame::kEndHeaders | Frame::kEndStream, 1,
                        "\x82\x87\x84\x01\x01t");
      ASSERT_EQ(started.wait_for(10s), std::future_status::ready);
      if (reset) {
        client.send_frame(Frame::kRstStream, 0, 1, std::string("\0\0\0\x08", 4));  // CANCEL
        ASSERT_EQ(seen.wait_for(10s), std::future_status::ready);
      }
    }
    ASSERT_EQ(seen.wait_for(10s), std::future_status::ready);
    const Seen result = seen.get();
    EXPECT_FALSE(result.gone_at_start);
    EXPECT_TRUE(result.gone_later);
  }
}

}  // namespace
}  // namespace vesk::test
