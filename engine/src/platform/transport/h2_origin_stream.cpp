#include "platform/transport/h2_origin_stream.h"

namespace vesk::transport {

H2OriginStream::H2OriginStream(boost::asio::any_io_executor executor)
    : upload_signal(executor), answer_signal(std::move(executor)) {}

H2Pull H2OriginStream::pull(std::uint8_t *buffer, std::size_t length) {
  const H2Pull pulled = out_.pull(buffer, length);
  if (pulled.count > 0) upload_signal.cancel();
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
