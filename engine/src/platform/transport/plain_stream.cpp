#include "platform/transport/plain_stream.h"

#include "platform/transport/coarse_clock.h"

namespace vesk::transport {

PlainStream::PlainStream(boost::asio::ip::tcp::socket socket)
    : state_(std::make_shared<State>(std::move(socket))) {}

PlainStream::executor_type PlainStream::get_executor() const noexcept {
  return state_->socket.get_executor();
}

boost::asio::ip::tcp::socket &PlainStream::socket() noexcept {
  return state_->socket;
}

const boost::asio::ip::tcp::socket &PlainStream::socket() const noexcept {
  return state_->socket;
}

boost::asio::ip::tcp::socket PlainStream::release_socket() {
  expires_never();
  return std::move(state_->socket);
}

void PlainStream::close() {
  boost::system::error_code ignored;
  state_->socket.close(ignored);
}

void PlainStream::trust_drained_marks() {
  state_->drain_mark.trust_always();
}

void PlainStream::expires_after(Clock::duration timeout) {
  state_->deadlines.set(coarse_now() + timeout);
}

void PlainStream::expires_never() {
  state_->deadlines.set(Clock::time_point::max());
}

void beast_close_socket(PlainStream &stream) {
  stream.close();
}

}  // namespace vesk::transport
