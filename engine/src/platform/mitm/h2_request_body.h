#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <string>

#include "platform/http/body_source.h"

namespace vesk::mitm {

// The body of a request on an HTTP/2 stream, as DATA frames bring it. The
// bytes count against the browser's flow-control window until they are
// read; `give_back` returns them (so a slow origin slows the upload).
class H2RequestBody final : public http::BodySource {
 public:
  using GiveBack = std::function<void(std::size_t bytes)>;

  H2RequestBody(boost::asio::any_io_executor executor, std::chrono::milliseconds read_timeout,
                GiveBack give_back);

  // From the session, as frames arrive.
  void receive(const std::uint8_t *data, std::size_t length);
  void end();
  // The stream closed: a body that did not end fails. Returns the bytes
  // received but never read.
  std::size_t close();
  // No one will read any more: buffered and later bytes go back at once.
  void abandon();

  boost::asio::awaitable<http::BodyChunk> read() override;

 private:
  void wake() { signal_.cancel(); }

  std::chrono::milliseconds read_timeout_;
  GiveBack give_back_;
  boost::asio::steady_timer signal_;
  std::deque<std::string> pieces_;
  std::size_t buffered_ = 0;
  bool end_ = false;
  bool abandoned_ = false;
  boost::system::error_code error_;
};

}  // namespace vesk::mitm
