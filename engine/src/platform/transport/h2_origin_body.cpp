#include "platform/transport/h2_origin_body.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "platform/transport/h2_origin_session.h"

namespace vesk::transport {

H2OriginBody::H2OriginBody(std::shared_ptr<H2OriginSession> session,
                           std::shared_ptr<H2OriginStream> stream)
    : session_(std::move(session)), stream_(std::move(stream)) {}

H2OriginBody::~H2OriginBody() {
  if (!end_ && !stream_->closed) session_->cancel(stream_->id);
}

boost::asio::awaitable<BodyChunk> H2OriginBody::read() {
  for (;;) {
    if (error_) co_return BodyChunk{{}, false, error_};
    if (!stream_->body.empty()) {
      std::string piece = std::move(stream_->body);
      stream_->body.clear();
      session_->consume(stream_->id, piece.size());
      co_return BodyChunk{std::move(piece), false, {}};
    }
    if (stream_->body_end) {
      end_ = true;
      co_return BodyChunk{{}, true, {}};
    }
    if (stream_->closed) {
      error_ = stream_->error ? stream_->error : boost::asio::error::connection_reset;
      continue;
    }
    stream_->answer_signal.expires_after(session_->body_timeout());
    auto [ec] = co_await stream_->answer_signal.async_wait(
        boost::asio::as_tuple(boost::asio::use_awaitable));
    if (!ec && stream_->body.empty() && !stream_->body_end && !stream_->closed) {
      session_->cancel(stream_->id);
      error_ = boost::asio::error::timed_out;
    }
  }
}

}  // namespace vesk::transport
