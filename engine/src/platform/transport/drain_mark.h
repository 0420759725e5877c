#pragma once

#include <boost/asio/buffer.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/socket_base.hpp>
#include <boost/beast/core/bind_handler.hpp>
#include <boost/version.hpp>
#include <utility>
// After socket_base.hpp, which it uses without including.
#include <boost/asio/detail/reactive_socket_recv_op.hpp>

// Asio's reactor tries every receive on a socket at once, before it waits
// for the socket, unless the last receive marked the socket drained; and a
// receive marks it drained only at its end of stream. A connection that
// reads a request, answers, and reads again so tries a socket it emptied
// itself, and the system call finds nothing: about one such call a request
// on each side of a proxy.
//
// A connection's receives here ask the kernel, along with the bytes, how
// many the socket holds after them (TCP_INQ), and mark the socket drained
// when none are left and no end of stream waits behind them (the kernel
// counts one as a byte). The next receive then waits for the socket at
// once. epoll reports every arrival after that (the reactor's registration
// is edge-triggered), and the report lets receives try the socket at once
// again; since the mark is made inside the receive's own step of the
// reactor, no report can come between the two.
//
// One thing the count does not tell is a reset that came right behind the
// bytes, before the receive: its report is then gone, and a receive that
// trusted the mark would wait until its deadline instead of failing at
// once. A send fails on such a socket, so a receive trusts the mark once the
// connection has sent since the mark was made: a connection that answers,
// or asks again, and then reads. Any other receive (the rest of a message) tries the
// socket itself first, as Asio would; unless the connection trusts every
// mark, as a server's may: a browser that has reset a connection learns
// nothing from it, and the next answer's send fails at once.
namespace vesk::transport {

// What a connection knows of the drained mark its receives leave on its
// socket in Asio's reactor. One per connection; its receives go through it.
class DrainMark {
 public:
  // Has the kernel count the bytes left for the receives of `socket`. A
  // socket that cannot (not TCP) is received from as Asio does it.
  void count_bytes_left(int socket) noexcept;

  // The socket has taken bytes the connection sent, or answered a receive
  // of its own outside the reactor: either would have failed on a reset,
  // so the mark can be trusted.
  void confirm() noexcept { unconfirmed_ = false; }

  // Has every receive trust the mark, whether the connection has sent since
  // the mark was made or not.
  void trust_always() noexcept { trusts_always_ = true; }

  // Receives into `buffer`, and calls `handler` with the error and the
  // bytes received, never inside this call.
  template <class Handler>
  void async_receive(boost::asio::ip::tcp::socket &socket, boost::asio::mutable_buffer buffer,
                     Handler &&handler);

 private:
  bool counts_ = false;
  bool trusts_always_ = false;
  // The last receive marked the socket drained, and nothing has confirmed
  // the mark since.
  bool unconfirmed_ = false;
};

// The first buffer of `buffers` that is not empty (an empty one if none):
// what one receive fills.
template <class MutableBuffers>
boost::asio::mutable_buffer first_buffer(const MutableBuffers &buffers) {
  auto it = boost::asio::buffer_sequence_begin(buffers);
  const auto end = boost::asio::buffer_sequence_end(buffers);
  for (; it != end; ++it) {
    if (boost::asio::mutable_buffer buffer = *it; buffer.size() > 0) return buffer;
  }
  return {};
}

// A buffer whose receive counts the bytes left, marks the socket drained
// when none are, and sets `marked` to whether it did.
class DrainAwareBuffer : public boost::asio::mutable_buffer {
 public:
  DrainAwareBuffer(boost::asio::mutable_buffer buffer, bool &marked) noexcept
      : boost::asio::mutable_buffer(buffer), marked_(&marked) {}

  bool *marked() const noexcept { return marked_; }

 private:
  bool *marked_;
};

// The receive's system call and what it makes of the outcome: whether the
// operation is done, and whether the socket is drained.
boost::asio::detail::reactor_op::status receive_and_mark(boost::asio::detail::socket_type socket,
                                                         boost::asio::mutable_buffer buffer,
                                                         int flags,
                                                         boost::system::error_code &error,
                                                         std::size_t &received) noexcept;

template <class Handler>
void DrainMark::async_receive(boost::asio::ip::tcp::socket &socket,
                              boost::asio::mutable_buffer buffer, Handler &&handler) {
  if (!counts_) {
    socket.async_receive(buffer, std::forward<Handler>(handler));
    return;
  }
  if (unconfirmed_ && !trusts_always_ && buffer.size() > 0) {
    unconfirmed_ = false;
    boost::system::error_code error;
    std::size_t received = 0;
    using Status = boost::asio::detail::reactor_op::status;
    if (receive_and_mark(socket.native_handle(), buffer, 0, error, received) != Status::not_done) {
      boost::asio::post(
          socket.get_executor(),
          boost::beast::bind_front_handler(std::forward<Handler>(handler), error, received));
      return;
    }
    // Nothing there, and no reset: waiting at once is right.
  }
  socket.async_receive(DrainAwareBuffer(buffer, unconfirmed_), std::forward<Handler>(handler));
}

}  // namespace vesk::transport

// The reactor's step of a receive, as Asio's own (reactive_socket_recv_op_base)
// but for what it marks drained. Asio's handler, allocation and completion
// code around it stay Asio's.
#if BOOST_VERSION / 100 != 1081
#error "Check the receive step below against this Boost's reactive_socket_recv_op.hpp"
#endif

namespace boost::asio::detail {

template <>
class reactive_socket_recv_op_base<vesk::transport::DrainAwareBuffer> : public reactor_op {
 public:
  reactive_socket_recv_op_base(const boost::system::error_code &success_ec, socket_type socket,
                               socket_ops::state_type,
                               const vesk::transport::DrainAwareBuffer &buffer,
                               socket_base::message_flags flags, func_type complete_func)
      : reactor_op(success_ec, &reactive_socket_recv_op_base::do_perform, complete_func),
        socket_(socket),
        buffer_(buffer),
        flags_(flags) {}

  static status do_perform(reactor_op *base) {
    auto *op = static_cast<reactive_socket_recv_op_base *>(base);
    const status outcome = vesk::transport::receive_and_mark(op->socket_, op->buffer_, op->flags_,
                                                             op->ec_, op->bytes_transferred_);
    *op->buffer_.marked() = outcome == done_and_exhausted;
    return outcome;
  }

 private:
  socket_type socket_;
  vesk::transport::DrainAwareBuffer buffer_;
  socket_base::message_flags flags_;
};

}  // namespace boost::asio::detail
