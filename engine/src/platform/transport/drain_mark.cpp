#include "platform/transport/drain_mark.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace vesk::transport {

namespace asio = boost::asio;
using Status = asio::detail::reactor_op::status;

void DrainMark::count_bytes_left(int socket) noexcept {
  const int on = 1;
  counts_ = ::setsockopt(socket, IPPROTO_TCP, TCP_INQ, &on, sizeof on) == 0;
}

namespace {

// Whether the receive's control data says the socket holds nothing more:
// the kernel counts a pending end of stream as a byte.
bool nothing_left(msghdr &message) {
  for (cmsghdr *control = CMSG_FIRSTHDR(&message); control != nullptr;
       control = CMSG_NXTHDR(&message, control)) {
    if (control->cmsg_level == IPPROTO_TCP && control->cmsg_type == TCP_CM_INQ) {
      int left = 0;
      std::memcpy(&left, CMSG_DATA(control), sizeof left);
      return left == 0;
    }
  }
  return false;
}

}  // namespace

Status receive_and_mark(asio::detail::socket_type socket, asio::mutable_buffer buffer, int flags,
                        boost::system::error_code &error, std::size_t &received) noexcept {
  iovec piece{buffer.data(), buffer.size()};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
  msghdr message{};
  message.msg_iov = &piece;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  ssize_t got = 0;
  do {
    got = ::recvmsg(socket, &message, flags);
  } while (got < 0 && errno == EINTR);
  received = 0;
  if (got < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK) return Status::not_done;
    error.assign(errno, asio::error::get_system_category());
    return Status::done_and_exhausted;
  }
  if (got == 0) {
    // An empty buffer never gets here: Asio completes its receive at once.
    error = asio::error::eof;
    return Status::done_and_exhausted;
  }
  error.clear();
  received = static_cast<std::size_t>(got);
  return nothing_left(message) ? Status::done_and_exhausted : Status::done;
}

}  // namespace vesk::transport
