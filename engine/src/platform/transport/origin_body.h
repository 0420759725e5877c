#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "platform/transport/body_source.h"
#include "platform/transport/origin_connection.h"

namespace vesk::transport {

// The body of an origin's answer, read piece by piece as the browser side
// asks for it. Once the body is complete the connection goes back to the
// pool when it may be reused; a body abandoned half-way drops it.
class OriginBody final : public BodySource {
 public:
  using GiveBack = std::function<void(std::shared_ptr<OriginConnection>)>;

  // Pieces are at most `largest_piece` bytes (see OriginRequest).
  OriginBody(std::shared_ptr<OriginConnection> connection, std::unique_ptr<ResponseParser> parser,
             std::size_t largest_piece, std::chrono::milliseconds read_timeout,
             GiveBack give_back);

  boost::asio::awaitable<BodyChunk> read() override;

 private:
  std::shared_ptr<OriginConnection> connection_;
  std::unique_ptr<ResponseParser> parser_;
  std::size_t largest_piece_;
  std::chrono::milliseconds read_timeout_;
  GiveBack give_back_;
  bool end_ = false;
  boost::system::error_code error_;
};

}  // namespace vesk::transport
