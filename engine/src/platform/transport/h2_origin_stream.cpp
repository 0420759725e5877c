#include "platform/transport/h2_origin_stream.h"

#include <algorithm>
#include <cstring>

namespace vesk::transport {

H2OriginStream::H2OriginStream(boost::asio::any_io_executor executor)
    : upload_signal(executor), answer_signal(std::move(executor)) {}

void H2OriginStream::queue_upload(std::string piece) {
  out_bytes_ += piece.size();
  out_.push_back(std::move(piece));
}

void H2OriginStream::end_upload() {
  out_end_ = true;
}

H2Pull H2OriginStream::pull(std::uint8_t *buffer, std::size_t length) {
  H2Pull pulled;
  while (pulled.count < length && !out_.empty()) {
    const std::string &front = out_.front();
    const std::size_t n = std::min(length - pulled.count, front.size() - out_offset_);
    std::memcpy(buffer + pulled.count, front.data() + out_offset_, n);
    pulled.count += n;
    out_offset_ += n;
    if (out_offset_ == front.size()) {
      out_.pop_front();
      out_offset_ = 0;
    }
  }
  out_bytes_ -= pulled.count;
  if (pulled.count > 0) upload_signal.cancel();
  if (out_.empty() && out_end_) {
    pulled.end = true;
  } else if (pulled.count == 0) {
    pulled.deferred = true;
  }
  return pulled;
}

void H2OriginStream::close(boost::system::error_code why, std::string text) {
  if (closed) return;
  closed = true;
  if (!body_end) {
    error = why;
    reason = std::move(text);
  }
  wake();
}

}  // namespace vesk::transport
