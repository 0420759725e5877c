#include "platform/transport/h2_out_queue.h"

#include <algorithm>
#include <cstring>

namespace vesk::transport {

void H2OutQueue::push(std::string piece) {
  bytes_ += piece.size();
  pieces_.push_back(std::move(piece));
}

H2Pull H2OutQueue::pull(std::uint8_t *buffer, std::size_t length) {
  H2Pull pulled;
  while (pulled.count < length && !pieces_.empty()) {
    const std::string &front = pieces_.front();
    const std::size_t n = std::min(length - pulled.count, front.size() - offset_);
    std::memcpy(buffer + pulled.count, front.data() + offset_, n);
    pulled.count += n;
    offset_ += n;
    if (offset_ == front.size()) {
      pieces_.pop_front();
      offset_ = 0;
    }
  }
  bytes_ -= pulled.count;
  if (pieces_.empty() && finished_) {
    pulled.end = true;
    end_pulled_ = true;
  } else if (pulled.count == 0) {
    pulled.deferred = true;
  }
  return pulled;
}

}  // namespace vesk::transport
