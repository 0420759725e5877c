#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "platform/transport/nghttp2_shim.h"

namespace vesk::transport {

// The bytes of a body on their way out on an HTTP/2 stream: a pump queues
// them as they are read, nghttp2 pulls them as flow control allows.
class H2OutQueue final : public H2DataSource {
 public:
  void push(std::string piece);
  // No bytes follow the queued ones.
  void finish() { finished_ = true; }
  bool finished() const { return finished_; }
  // Bytes queued and not yet pulled.
  std::size_t queued() const { return bytes_; }
  // Whether nghttp2 took the end of the body.
  bool drained() const { return end_pulled_; }

  H2Pull pull(std::uint8_t *buffer, std::size_t length) override;

 private:
  std::deque<std::string> pieces_;
  std::size_t offset_ = 0;  // into the front piece
  std::size_t bytes_ = 0;
  bool finished_ = false;
  bool end_pulled_ = false;
};

}  // namespace vesk::transport
