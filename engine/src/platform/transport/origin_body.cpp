#include "platform/transport/origin_body.h"

namespace vesk::transport {
namespace {

constexpr std::size_t kPieceSize = 64 * 1024;

}  // namespace

OriginBody::OriginBody(std::shared_ptr<OriginConnection> connection,
                       std::unique_ptr<ResponseParser> parser,
                       std::chrono::milliseconds read_timeout, GiveBack give_back)
    : connection_(std::move(connection)),
      parser_(std::move(parser)),
      read_timeout_(read_timeout),
      give_back_(std::move(give_back)) {}

boost::asio::awaitable<BodyChunk> OriginBody::read() {
  if (!piece_) piece_ = std::make_unique_for_overwrite<char[]>(kPieceSize);
  while (!end_ && !error_) {
    auto &body = parser_->get().body();
    body.data = piece_.get();
    body.size = kPieceSize;
    connection_->expires_after(read_timeout_);
    const auto ec = co_await connection_->read_some(*parser_);
    if (ec) {
      error_ = ec;
      connection_.reset();
      break;
    }
    const std::size_t received = kPieceSize - parser_->get().body().size;
    if (parser_->is_done()) {
      end_ = true;
      if (parser_->keep_alive()) give_back_(std::move(connection_));
      connection_.reset();
    }
    if (received > 0) co_return BodyChunk{std::string(piece_.get(), received), false, {}};
  }
  if (error_) co_return BodyChunk{{}, false, error_};
  co_return BodyChunk{{}, true, {}};
}

}  // namespace vesk::transport
