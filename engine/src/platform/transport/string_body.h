#pragma once

#include <memory>
#include <string>

#include "platform/transport/body_source.h"

namespace vesk::transport {

// A body that is already in memory: one chunk, then the end. An empty text
// yields the end at once.
class StringBody final : public BodySource {
 public:
  explicit StringBody(std::string text) : text_(std::move(text)) {}

  static std::shared_ptr<BodySource> make(std::string text) {
    return std::make_shared<StringBody>(std::move(text));
  }

  boost::asio::awaitable<BodyChunk> read() override;
  std::optional<std::string> take_whole() override;

 private:
  std::string text_;
  bool delivered_ = false;
};

}  // namespace vesk::transport
