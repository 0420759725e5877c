#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/system/error_code.hpp>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "platform/transport/body_source.h"
#include "platform/transport/h2_out_queue.h"
#include "platform/transport/headers.h"
#include "platform/transport/nghttp2_shim.h"

namespace vesk::transport {

// One request/answer exchange on an HTTP/2 connection to an origin, as its
// session and its readers see it: the request body on its way up (queued by
// a pump, taken by nghttp2 as flow control allows) and the answer as its
// frames arrive (the head, then DATA kept until the answer body's reader
// takes it). Lives on its session's event loop.
class H2OriginStream final : public H2DataSource {
 public:
  explicit H2OriginStream(boost::asio::any_io_executor executor);

  std::int32_t id = -1;

  // --- The request body (up).
  std::shared_ptr<BodySource> upload;
  // Set once a byte of the request body was asked for: from then on the
  // request cannot be sent again.
  bool upload_started = false;
  // While the pump may still be inside a read of `upload`.
  bool pump_running = false;
  std::string upload_error;
  boost::system::error_code upload_failure;
  void queue_upload(std::string piece) { out_.push(std::move(piece)); }
  void end_upload() { out_.finish(); }
  std::size_t upload_queued() const { return out_.queued(); }
  H2Pull pull(std::uint8_t *buffer, std::size_t length) override;
  // Wakes the pump when nghttp2 took bytes or the stream closed.
  boost::asio::steady_timer upload_signal;

  // --- The answer (down).
  unsigned status = 0;
  Headers fields;
  std::size_t head_bytes = 0;
  bool head_done = false;
  bool body_end = false;  // END_STREAM arrived
  std::string body;       // DATA received and not yet read
  // Wakes whoever waits for the head or the body.
  boost::asio::steady_timer answer_signal;

  // --- The end of the stream.
  bool closed = false;
  // The origin did not process the request (REFUSED_STREAM, above a
  // GOAWAY's last stream, or never sent): it may go again elsewhere.
  bool refused = false;
  boost::system::error_code error;  // set when it closed before the body's end
  std::string reason;               // what went wrong, for the log

  // Marks the stream closed; `why` applies when the answer was not complete.
  void close(boost::system::error_code why, std::string text);
  void wake() {
    answer_signal.cancel();
    upload_signal.cancel();
  }

 private:
  H2OutQueue out_;
};

}  // namespace vesk::transport
