#include "platform/transport/h2_request_body.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "platform/transport/http_error.h"

namespace vesk::transport {
namespace {

// Small DATA frames are gathered into pieces of about this size, so a reader
// gets few large chunks rather than many small ones.
constexpr std::size_t kPieceBytes = 64 * 1024;

}  // namespace

H2RequestBody::H2RequestBody(boost::asio::any_io_executor executor,
                             std::chrono::milliseconds read_timeout, GiveBack give_back)
    : read_timeout_(read_timeout), give_back_(std::move(give_back)), signal_(std::move(executor)) {}

void H2RequestBody::receive(const std::uint8_t *data, std::size_t length) {
  if (reading_stopped_ || end_ || error_) {
    give_back_(length);
    return;
  }
  if (pieces_.empty() || pieces_.back().size() >= kPieceBytes) pieces_.emplace_back();
  pieces_.back().append(reinterpret_cast<const char *>(data), length);
  buffered_ += length;
  wake();
}

void H2RequestBody::end() {
  end_ = true;
  wake();
}

std::size_t H2RequestBody::close() {
  if (end_) return 0;
  if (!error_) error_ = http_error::client_gone;
  const std::size_t unread = buffered_;
  pieces_.clear();
  buffered_ = 0;
  wake();
  return unread;
}

void H2RequestBody::stop_reading() {
  reading_stopped_ = true;
  if (buffered_ > 0) give_back_(buffered_);
  pieces_.clear();
  buffered_ = 0;
  if (!end_ && !error_) error_ = http_error::request_finished;
  wake();
}

boost::asio::awaitable<BodyChunk> H2RequestBody::read() {
  BodyChunk chunk;
  for (;;) {
    if (reading_stopped_) {
      chunk.error = http_error::request_finished;
      co_return chunk;
    }
    if (!pieces_.empty()) {
      chunk.data = std::move(pieces_.front());
      pieces_.pop_front();
      buffered_ -= chunk.data.size();
      give_back_(chunk.data.size());
      co_return chunk;
    }
    if (error_) {
      chunk.error = error_;
      co_return chunk;
    }
    if (end_) {
      chunk.end = true;
      co_return chunk;
    }
    signal_.expires_after(read_timeout_);
    auto [error] = co_await signal_.async_wait(boost::asio::as_tuple(boost::asio::use_awaitable));
    if (!error && pieces_.empty() && !end_ && !error_) error_ = http_error::body_read_timeout;
  }
}

}  // namespace vesk::transport
