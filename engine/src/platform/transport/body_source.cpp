#include "platform/transport/body_source.h"

#include "platform/transport/http_error.h"

namespace vesk::transport {
namespace {

// Holds nothing, so one serves every message at once.
class EmptyBody final : public BodySource {
 public:
  boost::asio::awaitable<BodyChunk> read() override {
    BodyChunk chunk;
    chunk.end = true;
    co_return chunk;
  }
  std::optional<std::string> take_whole() override { return std::string(); }
};

}  // namespace

std::shared_ptr<BodySource> empty_body() {
  static EmptyBody *const body = new EmptyBody();
  return std::shared_ptr<BodySource>(std::shared_ptr<BodySource>(), body);
}

boost::asio::awaitable<WholeBody> read_whole_body(BodySource &source, std::size_t limit) {
  WholeBody whole;
  for (;;) {
    BodyChunk chunk = co_await source.read();
    if (chunk.error) {
      whole.error = chunk.error;
      co_return whole;
    }
    if (chunk.end) co_return whole;
    if (chunk.data.size() > limit - whole.data.size()) {
      whole.error = http_error::body_too_large;
      co_return whole;
    }
    whole.data += chunk.data;
  }
}

}  // namespace vesk::transport
