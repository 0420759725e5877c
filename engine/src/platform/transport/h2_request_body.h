#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "platform/transport/body_source.h"

namespace vesk::transport {

// The body of a request on an HTTP/2 stream, as DATA frames bring it. The
// bytes count against the client's flow-control window until they are read;
// `give_back` returns them to the window, so a slow reader slows the client
// instead of filling memory. Lives on its connection's event loop.
class H2RequestBody final : public BodySource {
 public:
  using GiveBack = std::function<void(std::size_t bytes)>;

  H2RequestBody(boost::asio::any_io_executor executor, std::chrono::milliseconds read_timeout,
                GiveBack give_back);

  // From the connection, as frames arrive.
  void receive(const std::uint8_t *data, std::size_t length);
  void end();
  bool ended() const { return end_; }
  // Bytes received and not yet read.
  std::size_t buffered() const { return buffered_; }
  // The stream closed: a body that did not end fails, and its unread bytes
  // are returned (the connection's window still owes them); a body that
  // ended stays readable.
  std::size_t close();
  // The request was answered: no one reads any more. Unread and later bytes
  // are given back at once; reads fail.
  void stop_reading();

  boost::asio::awaitable<BodyChunk> read() override;

 private:
  void wake() { signal_.cancel(); }

  std::chrono::milliseconds read_timeout_;
  GiveBack give_back_;
  boost::asio::steady_timer signal_;
  std::deque<std::string> pieces_;
  std::size_t buffered_ = 0;
  bool end_ = false;
  bool reading_stopped_ = false;
  boost::system::error_code error_;
};

}  // namespace vesk::transport
