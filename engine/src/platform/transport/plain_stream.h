#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/compose.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/role.hpp>
#include <boost/beast/websocket/teardown.hpp>
#include <boost/system/error_code.hpp>
#include <chrono>
#include <memory>
#include <utility>

#include "platform/transport/drain_mark.h"
#include "platform/transport/socket_deadlines.h"

namespace vesk::transport {

// A plain TCP connection, toward a browser or an origin, with a deadline
// like beast::tcp_stream's: an operation still waiting for the socket when
// it passes ends with beast::error::timeout and closes the connection.
// beast::tcp_stream armed and cancelled a timer for every operation, and ran
// the cancelled timer's handler; here the timer stays armed across
// operations (see SocketDeadlines), so a read or a write costs the socket's
// operation alone.
//
// It is an Asio stream (async_read_some, async_write_some) and its own lowest
// layer (socket(), expires_after). One read and one write may be in flight
// at once.
class PlainStream {
 public:
  using executor_type = boost::asio::any_io_executor;
  using Clock = std::chrono::steady_clock;

  explicit PlainStream(boost::asio::ip::tcp::socket socket);

  executor_type get_executor() const noexcept;
  boost::asio::ip::tcp::socket &socket() noexcept;
  const boost::asio::ip::tcp::socket &socket() const noexcept;
  // The socket, for a stream of another kind; this one is left closed.
  boost::asio::ip::tcp::socket release_socket();

  // Closes the connection at once; operations in flight end.
  void close();

  // Has every receive trust the drained mark the one before it left, sent
  // or not since (see DrainMark). For the connections a server accepts: on
  // an origin's, a reset right behind an answer's first bytes would go
  // unseen until the body's deadline.
  void trust_drained_marks();

  // Deadline of every operation from now on, also of one waiting now.
  void expires_after(Clock::duration timeout);
  void expires_never();

  // Writes what the socket takes of `buffers` without waiting; how many
  // bytes it took. A socket that takes none is no error.
  template <class ConstBuffers>
  std::size_t write_now(const ConstBuffers &buffers, boost::system::error_code &error);

  template <class MutableBuffers, class Token>
  auto async_read_some(const MutableBuffers &buffers, Token &&token);
  template <class ConstBuffers, class Token>
  auto async_write_some(const ConstBuffers &buffers, Token &&token);

  class State;

 private:
  template <StreamDirection Way, class Buffers>
  class Operation;

  std::shared_ptr<State> state_;
};

class PlainStream::State : public std::enable_shared_from_this<PlainStream::State> {
 public:
  explicit State(boost::asio::ip::tcp::socket connected)
      : socket(std::move(connected)), deadlines(*this, socket.get_executor()) {
    drain_mark.count_bytes_left(socket.native_handle());
  }
  State(const State &) = delete;
  State &operator=(const State &) = delete;

  boost::asio::ip::tcp::socket socket;
  SocketDeadlines<State> deadlines;
  // Every receive goes through it (see DrainMark).
  DrainMark drain_mark;
};

// One read or write of the socket under the deadline of its direction.
template <StreamDirection Way, class Buffers>
class PlainStream::Operation {
 public:
  Operation(std::shared_ptr<State> state, const Buffers &buffers)
      : state_(std::move(state)), buffers_(buffers) {}

  template <class Self>
  void operator()(Self &self, boost::system::error_code ec = {}, std::size_t bytes = 0) {
    if (!started_) {
      started_ = true;
      state_->deadlines.begin_wait(Way);
      if constexpr (Way == StreamDirection::read) {
        state_->drain_mark.async_receive(state_->socket, first_buffer(buffers_), std::move(self));
      } else {
        state_->socket.async_write_some(buffers_, std::move(self));
      }
      return;
    }
    if constexpr (Way == StreamDirection::write) {
      if (!ec && bytes > 0) state_->drain_mark.confirm();
    }
    ec = state_->deadlines.end_wait(Way, ec);
    self.complete(ec, bytes);
  }

 private:
  std::shared_ptr<State> state_;
  Buffers buffers_;
  bool started_ = false;
};

template <class ConstBuffers>
std::size_t PlainStream::write_now(const ConstBuffers &buffers, boost::system::error_code &error) {
  auto &socket = state_->socket;
  if (!socket.non_blocking()) socket.non_blocking(true, error);
  if (error) return 0;
  const std::size_t written = socket.write_some(buffers, error);
  if (written > 0) state_->drain_mark.confirm();
  if (error == boost::asio::error::would_block) error = {};
  return written;
}

template <class MutableBuffers, class Token>
auto PlainStream::async_read_some(const MutableBuffers &buffers, Token &&token) {
  return boost::asio::async_compose<Token, void(boost::system::error_code, std::size_t)>(
      Operation<StreamDirection::read, MutableBuffers>(state_, buffers), token, state_->socket);
}

template <class ConstBuffers, class Token>
auto PlainStream::async_write_some(const ConstBuffers &buffers, Token &&token) {
  return boost::asio::async_compose<Token, void(boost::system::error_code, std::size_t)>(
      Operation<StreamDirection::write, ConstBuffers>(state_, buffers), token, state_->socket);
}

// What a WebSocket stream on this stream needs: how to close it at once, and
// how to end it when the WebSocket closes (as on its socket).
void beast_close_socket(PlainStream &stream);
template <class Handler>
void async_teardown(boost::beast::role_type role, PlainStream &stream, Handler &&handler) {
  boost::beast::websocket::async_teardown(role, stream.socket(), std::forward<Handler>(handler));
}

}  // namespace vesk::transport
