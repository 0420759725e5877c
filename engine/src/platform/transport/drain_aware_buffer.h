#pragma once

#include <boost/asio/buffer.hpp>
#include <boost/asio/socket_base.hpp>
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
// A receive into a DrainAwareBuffer asks the kernel, along with the bytes,
// how many the socket holds after them (TCP_INQ, turned on for the socket by
// report_bytes_left), and marks the socket drained when none are left and
// no end of stream waits behind them (the kernel counts one as a byte). The
// next receive then waits for the socket at once. epoll reports every
// arrival after that (the reactor's registration is edge-triggered), and the
// report lets receives try the socket at once again; since the mark is made
// inside the receive's own step of the reactor, no report can come between
// the two.
//
// One thing the kernel's count does not tell is a reset that came right
// behind the bytes, before the receive: the next receive then waits until
// its deadline instead of failing at once. On a browser's connection that
// costs nothing anyone sees (the browser has gone, and the next answer's
// write fails at once), so the servers turn the count on for the
// connections they accept (the streams' report_bytes_left). An origin's
// connection keeps Asio's way: an origin that resets in the middle of an
// answer must fail the request at once, not after the body's deadline.
namespace vesk::transport {

class DrainAwareBuffer : public boost::asio::mutable_buffer {
 public:
  explicit DrainAwareBuffer(boost::asio::mutable_buffer buffer) noexcept
      : boost::asio::mutable_buffer(buffer) {}
};

// Has the kernel tell a TCP socket's receives how many bytes are left. A
// socket without it (an error, another kind of socket) is received from as
// Asio does it.
void report_bytes_left(int socket) noexcept;

// Receives into `buffer` through a DrainAwareBuffer when the socket reports
// the bytes left (report_bytes_left), and as Asio does otherwise.
template <class Socket, class Handler>
void async_receive_into(Socket &socket, boost::asio::mutable_buffer buffer, bool reports_bytes_left,
                        Handler &&handler) {
  if (reports_bytes_left) {
    socket.async_receive(DrainAwareBuffer(buffer), std::forward<Handler>(handler));
  } else {
    socket.async_receive(buffer, std::forward<Handler>(handler));
  }
}

// The receive's system call and what it makes of the outcome: whether the
// operation is done, and whether the socket is drained.
boost::asio::detail::reactor_op::status receive_and_mark(boost::asio::detail::socket_type socket,
                                                         boost::asio::mutable_buffer buffer,
                                                         int flags,
                                                         boost::system::error_code &error,
                                                         std::size_t &received) noexcept;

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
    return vesk::transport::receive_and_mark(op->socket_, op->buffer_, op->flags_, op->ec_,
                                             op->bytes_transferred_);
  }

 private:
  socket_type socket_;
  boost::asio::mutable_buffer buffer_;
  socket_base::message_flags flags_;
};

}  // namespace boost::asio::detail
