#include "platform/mitm/tunnel_relay.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <cstdint>
#include <memory>

#include "core/logger.h"

namespace vesk::mitm {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);

// One read's worth of each direction, held only while bytes flow.
constexpr std::size_t kPieceSize = 64 * 1024;
// After a stop: a tunnel closes once it has carried nothing for this long.
// A tunnel's contents are unknown, so a quiet moment stands for "no request
// in progress".
constexpr std::chrono::seconds kQuietAfterStop{1};
constexpr std::string_view kBadGateway =
    "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

// The two sockets of one tunnel and the bytes between them; the session
// that a stop reaches while it lives. Lives on the connection's event loop.
class TunnelRelay final : public DownstreamSession {
 public:
  TunnelRelay(tcp::socket browser, tcp::socket origin, std::chrono::milliseconds idle_timeout,
              ConnectionControl &control)
      : browser_(std::move(browser)),
        origin_(std::move(origin)),
        watchdog_(browser_.get_executor()),
        idle_timeout_(idle_timeout),
        control_(control) {
    control_.attach(this);
  }
  ~TunnelRelay() override { control_.detach(this); }
  TunnelRelay(const TunnelRelay &) = delete;
  TunnelRelay &operator=(const TunnelRelay &) = delete;

  void on_stop() override {
    stopping_ = true;
    watchdog_.cancel();  // the watchdog now counts the shorter quiet time
  }

  void close_now() override {
    boost::system::error_code ignored;
    browser_.close(ignored);
    origin_.close(ignored);
  }

  // Relays until the tunnel ends; `first_up` goes to the origin first.
  asio::awaitable<void> run(beast::flat_buffer first_up) {
    using namespace asio::experimental::awaitable_operators;
    last_activity_ = Clock::now();
    boost::system::error_code ignored;
    browser_.non_blocking(true, ignored);
    origin_.non_blocking(true, ignored);
    co_await (carry(browser_, origin_, up_, std::move(first_up)) &&
              carry(origin_, browser_, down_, {}) && watch());
  }

  std::uint64_t up() const { return up_; }
  std::uint64_t down() const { return down_; }

 private:
  // One direction: copies until `from` ends (passed on to `to`) or fails
  // (the whole tunnel closes).
  asio::awaitable<void> carry(tcp::socket &from, tcp::socket &to, std::uint64_t &count,
                              beast::flat_buffer first) {
    bool finished = false;
    if (first.size() == 0 || co_await send(to, first.data(), count)) {
      finished = co_await copy(from, to, count);
    }
    boost::system::error_code ignored;
    if (finished) {
      to.shutdown(tcp::socket::shutdown_send, ignored);
    } else {
      close_now();
    }
    if (++directions_ended_ == 2) watchdog_.cancel();
  }

  // True when `from` ended its sending and everything reached `to`.
  asio::awaitable<bool> copy(tcp::socket &from, tcp::socket &to, std::uint64_t &count) {
    std::unique_ptr<char[]> piece;
    for (;;) {
      if (!piece) piece = std::make_unique_for_overwrite<char[]>(kPieceSize);
      boost::system::error_code read_error;
      const std::size_t n = from.read_some(asio::buffer(piece.get(), kPieceSize), read_error);
      if (read_error == asio::error::would_block || read_error == asio::error::try_again) {
        piece.reset();  // a quiet direction holds no buffer
        auto [wait_error] = co_await from.async_wait(tcp::socket::wait_read, kTuple);
        if (wait_error) co_return false;
        continue;
      }
      if (n > 0 && !co_await send(to, asio::buffer(piece.get(), n), count)) co_return false;
      if (read_error) co_return read_error == asio::error::eof;
    }
  }

  template <class Buffers>
  asio::awaitable<bool> send(tcp::socket &to, const Buffers &bytes, std::uint64_t &count) {
    last_activity_ = Clock::now();
    auto [write_error, written] = co_await asio::async_write(to, bytes, kTuple);
    count += written;
    last_activity_ = Clock::now();
    co_return !write_error;
  }

  // Closes the tunnel after its idle timeout without a byte (after a stop:
  // after the quiet time); ends with the two directions.
  asio::awaitable<void> watch() {
    while (directions_ended_ < 2) {
      const auto deadline =
          last_activity_ + (stopping_ ? std::chrono::milliseconds(kQuietAfterStop) : idle_timeout_);
      if (Clock::now() >= deadline) {
        close_now();
        co_return;
      }
      watchdog_.expires_at(deadline);
      co_await watchdog_.async_wait(kTuple);
    }
  }

  tcp::socket browser_;
  tcp::socket origin_;
  asio::steady_timer watchdog_;
  std::chrono::milliseconds idle_timeout_;
  ConnectionControl &control_;
  Clock::time_point last_activity_;
  std::uint64_t up_ = 0;
  std::uint64_t down_ = 0;
  int directions_ended_ = 0;
  bool stopping_ = false;
};

}  // namespace

asio::awaitable<boost::system::error_code> answer_connect(transport::PlainStream &browser,
                                                          std::string_view answer,
                                                          std::chrono::milliseconds timeout) {
  browser.expires_after(timeout);
  auto [ec, n] = co_await asio::async_write(browser, asio::buffer(answer), kTuple);
  browser.expires_never();
  co_return ec;
}

asio::awaitable<void> relay_tunnel(transport::PlainStream browser, transport::OriginAddress origin,
                                   beast::flat_buffer received, ConnectionScope scope) {
  const auto &options = scope.shared->options;
  auto executor = co_await asio::this_coro::executor;
  auto connected = co_await scope.shared->origin->connector().connect_tcp(executor, origin);
  if (!connected.stream) {
    core::engine_log().warn("No tunnel to {}: {}", origin.authority, connected.error);
    co_await answer_connect(browser, kBadGateway, options.deadlines.body_write);
    co_return;
  }
  if (co_await answer_connect(browser, kConnectEstablished, options.deadlines.body_write))
    co_return;

  TunnelRelay relay(browser.release_socket(), connected.stream->release_socket(),
                    options.deadlines.tunnel_idle, *scope.control);
  co_await relay.run(std::move(received));
  core::engine_log().info("Tunnel to {}: {} bytes up, {} bytes down", origin.authority, relay.up(),
                          relay.down());
}

}  // namespace vesk::mitm
