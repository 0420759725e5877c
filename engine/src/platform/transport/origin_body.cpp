#include "platform/transport/origin_body.h"

#include <boost/asio/co_spawn.hpp>
#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/transport/coroutine_failure.h"
#include "platform/transport/origin_message.h"

namespace vesk::transport {

namespace {

// The room the rest of an abandoned body is read into: small, since a page
// closed or an HTTP/2 client gone leaves many of them at once.
constexpr std::size_t kDrainPiece = 4 * 1024;

// Reads what is left of an abandoned body and hands the connection back once
// the answer is complete; on a failure or at the deadline the connection is
// dropped.
boost::asio::awaitable<void> read_rest(std::shared_ptr<OriginConnection> connection,
                                       std::unique_ptr<ResponseParser> parser,
                                       OriginBody::GiveBack give_back) {
  std::string scratch(kDrainPiece, '\0');
  connection->expires_after(kDrainTime);
  while (!parser->is_done()) {
    parser->body_data = scratch.data();
    parser->body_room = scratch.size();
    const auto ec = co_await connection->read_some(*parser, scratch.size());
    if (ec) co_return;
  }
  parser->body_data = nullptr;
  give_back(std::move(connection));
}

}  // namespace

OriginBody::OriginBody(std::shared_ptr<OriginConnection> connection,
                       std::unique_ptr<ResponseParser> parser, std::size_t largest_piece,
                       std::chrono::milliseconds read_timeout, GiveBack give_back,
                       boost::asio::any_io_executor executor)
    : executor_(std::move(executor)),
      connection_(std::move(connection)),
      parser_(std::move(parser)),
      largest_piece_(largest_piece),
      read_timeout_(read_timeout),
      give_back_(std::move(give_back)) {
  connection_->read_record_by_record(largest_piece_ <= kQueuedBodyPiece);
}

OriginBody::~OriginBody() {
  // Between reads the parser has no room; with room, a read was cut off
  // half-way and the connection is in no state to go on.
  if (!connection_ || parser_->body_data != nullptr || !parser_->keep_alive()) return;
  const auto remaining = parser_->content_length_remaining();
  if (!remaining || *remaining > kDrainedRest) return;
  try {
    boost::asio::co_spawn(
        executor_, read_rest(std::move(connection_), std::move(parser_), std::move(give_back_)),
        logging_completion("reading the rest of an abandoned answer"));
  } catch (...) {
    // Out of memory: the connection is closed, as with a longer rest.
  }
}

boost::asio::awaitable<BodyChunk> OriginBody::read() {
  while (!end_ && !error_) {
    // The parser writes straight into the piece that is handed on, so that
    // the body is not copied once more and nothing stays allocated here
    // while the piece waits for the client. A body of declared length gets
    // pieces no larger than what is left of it: most answers are small.
    const std::size_t size = parser_->next_piece_size(largest_piece_);
    std::string piece(size, '\0');
    parser_->body_data = piece.data();
    parser_->body_room = size;
    // The piece takes what has arrived by now: only its first read waits
    // for the origin, so a slow origin's bytes are not held back.
    boost::system::error_code ec;
    do {
      connection_->expires_after(read_timeout_);
      ec = co_await connection_->read_some(*parser_, parser_->body_room);
    } while (!ec && !parser_->is_done() && parser_->body_room > 0 &&
             connection_->has_bytes_at_hand(parser_->body_room));
    if (ec) {
      error_ = ec;
      connection_.reset();
      break;
    }
    piece.resize(size - parser_->body_room);
    parser_->body_data = nullptr;
    // A body of unknown length may come in small reads: a piece that waits
    // for the client keeps no more room than it fills.
    if (piece.size() < size / 4) piece.shrink_to_fit();
    if (parser_->is_done()) {
      end_ = true;
      if (parser_->keep_alive()) give_back_(std::move(connection_));
      connection_.reset();
    } else {
      // The piece may wait a while for a slow client: the connection's read
      // room is taken again for the next read.
      connection_->shed_buffers();
    }
    if (!piece.empty()) co_return BodyChunk{std::move(piece), false, {}};
  }
  if (error_) co_return BodyChunk{{}, false, error_};
  co_return BodyChunk{{}, true, {}};
}

}  // namespace vesk::transport
