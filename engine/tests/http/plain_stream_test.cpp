// The plain TCP stream's deadlines, against a peer on the same event loop
// that keeps its end of the connection open and sends what each case says.
#include "platform/transport/plain_stream.h"

#include <gtest/gtest.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/error.hpp>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "read_to_failure.h"
#include "run_coroutine.h"

namespace vesk::transport {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using namespace std::chrono_literals;
constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);

using Outcome = test::ReadToFailure;

// A connection on the loop: the stream's end and the peer's.
struct Ends {
  tcp::socket client;
  tcp::socket peer;
};

asio::awaitable<Ends> connect_ends() {
  const auto executor = co_await asio::this_coro::executor;
  tcp::acceptor acceptor(executor, {asio::ip::make_address("127.0.0.1"), 0});
  tcp::socket client(executor);
  co_await client.async_connect(acceptor.local_endpoint(), kTuple);
  auto [accept_error, peer] = co_await acceptor.async_accept(kTuple);
  EXPECT_FALSE(accept_error) << accept_error.message();
  Ends ends{std::move(client), std::move(peer)};
  co_return ends;
}

// Connects a stream to a peer that sends `late` (when not empty) after
// 300 ms and then closes; lets `act` set the stream's deadlines, then reads
// until the first failure.
Outcome read_after(std::string late, std::function<void(PlainStream &)> act) {
  return test::run_coroutine([&]() -> asio::awaitable<Outcome> {
    const auto executor = co_await asio::this_coro::executor;
    auto [client, peer] = co_await connect_ends();
    asio::steady_timer later(executor, 300ms);
    if (!late.empty()) {
      later.async_wait([&](boost::system::error_code ec) {
        if (ec) return;
        boost::system::error_code ignored;
        asio::write(peer, asio::buffer(late), ignored);
        peer.close(ignored);
      });
    }
    PlainStream stream(std::move(client));
    act(stream);
    co_return co_await test::read_to_failure(stream);
  }());
}

// A deadline ends a wait under way, also one set after the wait began;
// lifted or moved later, it lets the wait go on to the peer's bytes.
TEST(PlainStream, AWaitEndsAtTheDeadlineItIsUnderWhenItPasses) {
  const struct {
    const char *name;
    std::function<void(PlainStream &)> act;
    bool times_out;
  } cases[] = {
      {"set before the wait", [](PlainStream &s) { s.expires_after(100ms); }, true},
      {"set during the wait",
       [](PlainStream &s) { asio::post(s.get_executor(), [&s] { s.expires_after(100ms); }); },
       true},
      {"lifted during the wait",
       [](PlainStream &s) {
         s.expires_after(100ms);
         asio::post(s.get_executor(), [&s] { s.expires_never(); });
       },
       false},
      {"moved later during the wait",
       [](PlainStream &s) {
         s.expires_after(100ms);
         asio::post(s.get_executor(), [&s] { s.expires_after(10s); });
       },
       false},
  };
  for (const auto &each : cases) {
    SCOPED_TRACE(each.name);
    const Outcome outcome = read_after("late", each.act);
    if (each.times_out) {
      EXPECT_EQ(outcome.error, boost::beast::error::timeout) << outcome.error.message();
      EXPECT_EQ(outcome.bytes, "");
      EXPECT_FALSE(outcome.open);
    } else {
      EXPECT_EQ(outcome.error, asio::error::eof) << outcome.error.message();
      EXPECT_EQ(outcome.bytes, "late");
    }
  }
}

// A deadline that passed while no operation waited ends the next one that
// has to wait, as beast::tcp_stream's does (an operation whose bytes are at
// hand completes); the waits before it were not ended.
TEST(PlainStream, ADeadlinePassedBetweenWaitsEndsTheNextWait) {
  const Outcome outcome = test::run_coroutine([]() -> asio::awaitable<Outcome> {
    const auto executor = co_await asio::this_coro::executor;
    auto [client, peer] = co_await connect_ends();
    PlainStream stream(std::move(client));
    stream.expires_after(100ms);
    Outcome outcome;
    co_await asio::async_write(peer, asio::buffer("first", 5), kTuple);
    char piece[16];
    auto [first_error, n] = co_await stream.async_read_some(asio::buffer(piece), kTuple);
    EXPECT_FALSE(first_error) << first_error.message();
    outcome.bytes.assign(piece, n);
    asio::steady_timer past(executor, 200ms);
    co_await past.async_wait(kTuple);
    // Bytes the read would take, were it not ended first.
    asio::steady_timer later(executor, 300ms);
    later.async_wait([&](boost::system::error_code ec) {
      boost::system::error_code ignored;
      if (!ec) asio::write(peer, asio::buffer("second", 6), ignored);
    });
    auto [second_error, more] = co_await stream.async_read_some(asio::buffer(piece), kTuple);
    outcome.bytes.append(piece, more);
    outcome.error = second_error;
    outcome.open = stream.socket().is_open();
    co_return outcome;
  }());
  EXPECT_EQ(outcome.bytes, "first");
  EXPECT_EQ(outcome.error, boost::beast::error::timeout) << outcome.error.message();
  EXPECT_FALSE(outcome.open);
}

// A write the peer does not read ends at the deadline, with what the socket
// took.
TEST(PlainStream, AWriteTheSocketCannotFinishEndsAtItsDeadline) {
  const Outcome outcome = test::run_coroutine([]() -> asio::awaitable<Outcome> {
    auto [client, peer] = co_await connect_ends();
    client.set_option(asio::socket_base::send_buffer_size(4096));
    PlainStream stream(std::move(client));
    stream.expires_after(200ms);
    const std::vector<char> data(16 * 1024 * 1024, 'x');
    auto [ec, written] = co_await asio::async_write(stream, asio::buffer(data), kTuple);
    Outcome outcome;
    outcome.error = ec;
    outcome.bytes = written < data.size() ? "part" : "all";
    outcome.open = stream.socket().is_open();
    co_return outcome;
  }());
  EXPECT_EQ(outcome.error, boost::beast::error::timeout) << outcome.error.message();
  EXPECT_EQ(outcome.bytes, "part");
  EXPECT_FALSE(outcome.open);
}

}  // namespace
}  // namespace vesk::transport
