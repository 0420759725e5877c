#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

#include "platform/transport/body_source.h"
#include "platform/transport/origin_connection.h"

namespace vesk::transport {

// The most of an abandoned answer's body that is still read, to keep its
// connection: less than what a new connection's handshakes cost on a slow
// link, and about what an origin sends before it notices a closed one.
inline constexpr std::size_t kDrainedRest = 64 * 1024;
// How long reading that rest may take in all.
inline constexpr std::chrono::seconds kDrainTime{2};

// The body of an origin's answer, read piece by piece as the browser side
// asks for it. Once the body is complete the connection goes back to the
// pool when it may be reused. A body abandoned half-way (a cancelled request,
// a page left early) with at most kDrainedRest bytes to come is read to its
// end in the background, on `executor`, and its connection goes back too;
// with more to come, the connection is closed.
class OriginBody final : public BodySource {
 public:
  using GiveBack = std::function<void(std::shared_ptr<OriginConnection>)>;

  // Pieces are at most `largest_piece` bytes (see OriginRequest).
  OriginBody(std::shared_ptr<OriginConnection> connection, std::unique_ptr<ResponseParser> parser,
             std::size_t largest_piece, std::chrono::milliseconds read_timeout, GiveBack give_back,
             boost::asio::any_io_executor executor);
  ~OriginBody() override;

  boost::asio::awaitable<BodyChunk> read() override;

 private:
  boost::asio::any_io_executor executor_;
  std::shared_ptr<OriginConnection> connection_;
  std::unique_ptr<ResponseParser> parser_;
  std::size_t largest_piece_;
  std::chrono::milliseconds read_timeout_;
  GiveBack give_back_;
  bool end_ = false;
  boost::system::error_code error_;
};

}  // namespace vesk::transport
