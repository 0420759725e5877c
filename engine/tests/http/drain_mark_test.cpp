// Receives through a DrainMark never lose bytes or a reset to the drained
// mark: whatever the peer sends after a receive, and whenever the event
// loop learns of it, the next receive takes it.
#include "platform/transport/drain_mark.h"

#include <gtest/gtest.h>

#include <array>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace vesk::transport {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using namespace std::chrono_literals;

class Connection {
 public:
  Connection() : acceptor_(loop, {asio::ip::make_address("127.0.0.1"), 0}) {
    reader.connect(acceptor_.local_endpoint());
    mark.count_bytes_left(reader.native_handle());
    peer = acceptor_.accept();
  }

  void send(const std::string &bytes) { asio::write(peer, asio::buffer(bytes)); }

  // The peer resets the connection.
  void reset() {
    peer.set_option(asio::socket_base::linger(true, 0));
    peer.close();
  }

  // The reader sends, as a connection that answers does.
  void answer() {
    asio::write(reader, asio::buffer(std::string("ok")));
    mark.confirm();
  }

  // Runs the loop for a while with nothing to receive, so that it takes in
  // every readiness report the socket has.
  void let_loop_run() {
    asio::steady_timer pause(loop, 30ms);
    pause.async_wait([](boost::system::error_code) {});
    loop.run();
    loop.restart();
  }

  struct Received {
    boost::system::error_code error;
    std::string bytes;
  };

  // One receive of up to `room` bytes, with `meanwhile` done once it is
  // under way; empty if it is still waiting after two seconds.
  std::optional<Received> receive(std::size_t room, const std::string &meanwhile = {}) {
    std::optional<Received> outcome;
    mark.async_receive(reader, asio::buffer(buffer_.data(), room),
                       [&](boost::system::error_code ec, std::size_t bytes) {
                         outcome = Received{ec, std::string(buffer_.data(), bytes)};
                         loop.stop();
                       });
    if (!meanwhile.empty()) {
      loop.run_for(30ms);
      if (!outcome) send(meanwhile);
    }
    loop.run_for(2s);
    loop.restart();
    return outcome;
  }

  asio::io_context loop;
  tcp::socket reader{loop};
  tcp::socket peer{loop};
  DrainMark mark;

 private:
  tcp::acceptor acceptor_;
  std::array<char, 64> buffer_{};
};

TEST(DrainMark, TheReceiveAfterAnyFirstOneTakesWhatThePeerSent) {
  // What the peer does right behind its first bytes.
  enum class Behind { nothing, end, reset };
  const boost::system::error_code kNoError;
  const struct {
    const char *name;
    std::string sent_first;
    Behind behind_first;
    // What happens after the first receive and before the second begins.
    std::function<void(Connection &)> then;
    // What the peer sends once the second receive waits.
    std::string sent_meanwhile;
    std::string second_takes;
    boost::system::error_code second_ends_with;
  } cases[] = {
      {"bytes sent while the next receive waits", "ab", Behind::nothing, [](Connection &) {}, "cd",
       "cd", kNoError},
      {"bytes sent while the next receive, after an answer, waits", "ab", Behind::nothing,
       [](Connection &c) { c.answer(); }, "cd", "cd", kNoError},
      {"the end of the stream, come with the first bytes", "ab", Behind::end, [](Connection &) {},
       "", "", asio::error::eof},
      {"a reset, come right behind the first bytes", "ab", Behind::reset, [](Connection &) {}, "",
       "", asio::error::connection_reset},
      {"bytes sent and reported to the loop before the next receive", "ab", Behind::nothing,
       [](Connection &c) {
         c.send("cd");
         c.let_loop_run();
       },
       "", "cd", kNoError},
      {"bytes sent and not yet reported", "ab", Behind::nothing,
       [](Connection &c) { c.send("cd"); }, "", "cd", kNoError},
      {"the peer's end of the stream, reported before the next receive", "ab", Behind::nothing,
       [](Connection &c) {
         c.peer.shutdown(tcp::socket::shutdown_send);
         c.let_loop_run();
       },
       "", "", asio::error::eof},
      {"the rest of what filled the first receive, reported before it", std::string(100, 'x'),
       Behind::nothing, [](Connection &) {}, "", std::string(36, 'x'), kNoError},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Connection connection;
    connection.send(c.sent_first);
    if (c.behind_first == Behind::end) connection.peer.shutdown(tcp::socket::shutdown_send);
    if (c.behind_first == Behind::reset) connection.reset();
    connection.let_loop_run();
    const auto first = connection.receive(64);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->bytes, c.sent_first.substr(0, 64));

    c.then(connection);
    const auto second = connection.receive(64, c.sent_meanwhile);
    ASSERT_TRUE(second.has_value()) << "the second receive was still waiting";
    EXPECT_EQ(second->bytes, c.second_takes);
    EXPECT_EQ(second->error, c.second_ends_with) << second->error.message();
  }
}

}  // namespace
}  // namespace vesk::transport
