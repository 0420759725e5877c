#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/transport/body_source.h"
#include "platform/transport/h2_out_queue.h"
#include "platform/transport/h2_request_body.h"
#include "platform/transport/headers.h"

namespace vesk::transport {

class H2ServerConnection;

// One request and its answer on an HTTP/2 connection from a client, as the
// server's stream handler sees it. Lives on its connection's event loop.
class H2ServerStream final : public H2DataSource {
 public:
  H2ServerStream(std::shared_ptr<H2ServerConnection> connection, std::int32_t id,
                 boost::asio::any_io_executor executor);

  std::int32_t id() const { return id_; }

  // The request head, complete when the handler runs: the pseudo-header
  // fields as received (empty when absent) and the other fields in order.
  std::string method;
  std::string scheme;
  std::string authority;
  std::string path;
  Headers headers;
  // The head was larger than the server accepts; its fields are incomplete
  // and the handler should answer 431.
  bool head_too_large = false;
  // The request body; a request without one ends at once.
  std::shared_ptr<H2RequestBody> body;

  // The client reset the stream or the connection ended.
  bool closed() const { return closed_; }
  // The same as a flag a request can point at while the stream lives.
  const bool &closed_flag() const { return closed_; }

  // Sends an answer whose body is in memory (`send_body` false: none, as
  // for HEAD) and returns at once. Names go in lower case; fields HTTP/2
  // cannot carry are dropped.
  void respond(unsigned status, const Headers &fields, std::string body, bool send_body);

  // Sends the answer head, then the body as it is read from `body`, as fast
  // as the client takes it. Returns once the whole body is queued, or the
  // stream ended. A body that fails resets the stream, so the client sees
  // the answer cut off rather than complete.
  boost::asio::awaitable<void> respond_streaming(unsigned status, const Headers &fields,
                                                 std::shared_ptr<BodySource> body);

  // Ends the stream with RST_STREAM: no answer, or an answer cut short.
  void reset();

  // For nghttp2: the answer's next bytes.
  H2Pull pull(std::uint8_t *buffer, std::size_t length) override;

 private:
  friend class H2ServerConnection;

  bool submit(unsigned status, const Headers &fields, bool with_body);
  void close();

  std::shared_ptr<H2ServerConnection> connection_;
  std::int32_t id_;
  std::size_t head_bytes_ = 0;
  bool closed_ = false;
  H2OutQueue answer_;
  // While an answer body has bytes left to send: when nghttp2 last took
  // some (a shut flow-control window stops it).
  bool answer_pending_ = false;
  std::chrono::steady_clock::time_point last_progress_;
  boost::asio::steady_timer pump_signal_;  // wakes the pump when bytes went out
};

}  // namespace vesk::transport
