#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "platform/http/body_source.h"
#include "platform/http/nghttp2_shim.h"
#include "platform/http/request.h"

namespace vesk::http {

// One HTTP/2 stream: the request head while it arrives, the request body as
// a BodySource, and the answer body while nghttp2 sends it.
//
// Body bytes count against the client's flow-control window until the
// handler has read them; `give_back` returns them to the window.
class H2Stream final : public BodySource {
 public:
  using GiveBack = std::function<void(std::int32_t stream_id, std::size_t bytes)>;

  H2Stream(boost::asio::any_io_executor executor, std::int32_t id,
           std::chrono::milliseconds body_read_timeout, GiveBack give_back);

  std::int32_t id() const { return id_; }

  // The request head, filled while its fields arrive.
  Request head;
  std::size_t head_bytes = 0;
  bool head_too_large = false;

  // The answer body while it is sent.
  std::string response_body;
  H2ResponseBody response_source{&response_body, 0};

  // Called by the session as frames arrive.
  void receive(const std::uint8_t *data, std::size_t length);
  void end_body();
  // The stream closed: a body that did not end fails. Returns the body bytes
  // that were received but never read (the connection window owes them).
  std::size_t close();
  // The answer was submitted: unread and later body bytes are given back
  // at once. Returns the bytes given back now.
  std::size_t stop_reading();

  bool body_ended() const { return end_; }

  boost::asio::awaitable<BodyChunk> read() override;

 private:
  void wake() { signal_.cancel(); }

  std::int32_t id_;
  std::chrono::milliseconds body_read_timeout_;
  GiveBack give_back_;
  boost::asio::steady_timer signal_;
  std::deque<std::string> pieces_;
  std::size_t buffered_ = 0;
  bool end_ = false;
  bool reading_stopped_ = false;
  boost::system::error_code error_;
};

}  // namespace vesk::http
