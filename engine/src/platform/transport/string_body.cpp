#include "platform/transport/string_body.h"

namespace vesk::transport {

boost::asio::awaitable<BodyChunk> StringBody::read() {
  BodyChunk chunk;
  if (delivered_ || text_.empty()) {
    chunk.end = true;
  } else {
    chunk.data = std::move(text_);
  }
  delivered_ = true;
  co_return chunk;
}

std::optional<std::string> StringBody::take_whole() {
  if (delivered_) return std::string();
  delivered_ = true;
  return std::move(text_);
}

}  // namespace vesk::transport
