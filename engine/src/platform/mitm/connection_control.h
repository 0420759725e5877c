#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <memory>

#include "platform/mitm/downstream_session.h"

namespace vesk::mitm {

// How a stop reaches one browser connection: requests from any thread are
// carried to the connection's event loop and to whichever session owns the
// socket at that moment (or to the next one that takes it).
class ConnectionControl : public std::enable_shared_from_this<ConnectionControl> {
 public:
  explicit ConnectionControl(boost::asio::any_io_executor executor)
      : executor_(std::move(executor)) {}

  // On the connection's loop: `session` owns the socket from now on. A
  // session attached after a stop is told at once.
  void attach(DownstreamSession *session);
  void detach(DownstreamSession *session);
  bool stopping() const { return stopping_; }

  // From any thread.
  void request_stop();
  void force_close();

 private:
  boost::asio::any_io_executor executor_;
  DownstreamSession *session_ = nullptr;
  bool stopping_ = false;
  bool closing_ = false;
};

}  // namespace vesk::mitm
