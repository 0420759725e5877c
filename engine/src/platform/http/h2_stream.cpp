#include "platform/http/h2_stream.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "platform/http/http_error.h"

namespace vesk::http {
namespace {

constexpr std::size_t kPieceBytes = 64 * 1024;

}  // namespace

H2Stream::H2Stream(boost::asio::any_io_executor executor, std::int32_t id,
                   std::chrono::milliseconds body_read_timeout, GiveBack give_back)
    : id_(id),
      body_read_timeout_(body_read_timeout),
      give_back_(std::move(give_back)),
      signal_(std::move(executor)) {}

void H2Stream::receive(const std::uint8_t *data, std::size_t length) {
  if (reading_stopped_ || error_) {
    give_back_(id_, length);
    return;
  }
  if (pieces_.empty() || pieces_.back().size() >= kPieceBytes) pieces_.emplace_back();
  pieces_.back().append(reinterpret_cast<const char *>(data), length);
  buffered_ += length;
  wake();
}

void H2Stream::end_body() {
  end_ = true;
  wake();
}

std::size_t H2Stream::close() {
  if (!end_ && !error_) error_ = http_error::client_gone;
  const std::size_t unread = buffered_;
  if (!end_) {
    pieces_.clear();
    buffered_ = 0;
  }
  wake();
  return end_ ? 0 : unread;
}

std::size_t H2Stream::stop_reading() {
  reading_stopped_ = true;
  const std::size_t unread = buffered_;
  pieces_.clear();
  buffered_ = 0;
  if (!end_ && !error_) error_ = http_error::request_finished;
  wake();
  return unread;
}

boost::asio::awaitable<BodyChunk> H2Stream::read() {
  BodyChunk chunk;
  for (;;) {
    if (!pieces_.empty()) {
      chunk.data = std::move(pieces_.front());
      pieces_.pop_front();
      buffered_ -= chunk.data.size();
      give_back_(id_, chunk.data.size());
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
    signal_.expires_after(body_read_timeout_);
    auto [error] = co_await signal_.async_wait(boost::asio::as_tuple(boost::asio::use_awaitable));
    if (!error && pieces_.empty() && !end_ && !error_) {
      error_ = http_error::body_read_timeout;
    }
  }
}

}  // namespace vesk::http
