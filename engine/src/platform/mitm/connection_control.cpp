#include "platform/mitm/connection_control.h"

#include <boost/asio/post.hpp>

namespace vesk::mitm {

void ConnectionControl::attach(DownstreamSession *session) {
  session_ = session;
  if (closing_) {
    session->close_now();
  } else if (stopping_) {
    session->on_stop();
  }
}

void ConnectionControl::detach(DownstreamSession *session) {
  if (session_ == session) session_ = nullptr;
}

void ConnectionControl::request_stop() {
  boost::asio::post(executor_, [self = shared_from_this()] {
    self->stopping_ = true;
    if (self->session_ != nullptr) self->session_->on_stop();
  });
}

void ConnectionControl::force_close() {
  boost::asio::post(executor_, [self = shared_from_this()] {
    self->stopping_ = true;
    self->closing_ = true;
    if (self->session_ != nullptr) self->session_->close_now();
  });
}

}  // namespace vesk::mitm
