#include "platform/transport/origin_body.h"

#include <algorithm>
#include <cstdint>

namespace vesk::transport {
namespace {

// The most one read hands on. A body of declared length smaller than that
// gets a piece of its own size: most answers are small, and a 64 KiB
// allocation per request was a good part of the allocator's work.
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
  if (!piece_) {
    const auto remaining = parser_->content_length_remaining();
    piece_size_ = remaining ? std::clamp<std::uint64_t>(*remaining, 1, kPieceSize) : kPieceSize;
    piece_ = std::make_unique_for_overwrite<char[]>(piece_size_);
  }
  while (!end_ && !error_) {
    auto &body = parser_->get().body();
    body.data = piece_.get();
    body.size = piece_size_;
    connection_->expires_after(read_timeout_);
    const auto ec = co_await connection_->read_some(*parser_);
    if (ec) {
      error_ = ec;
      connection_.reset();
      break;
    }
    const std::size_t received = piece_size_ - parser_->get().body().size;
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
