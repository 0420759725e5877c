#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <memory>

#include "platform/http/session.h"
#include "platform/http/worker.h"
#include "platform/transport/stream_types.h"

namespace vesk::transport {
class H2ServerConnection;
class H2ServerStream;
}  // namespace vesk::transport

namespace vesk::http {

// One HTTP/2 connection (over TLS, chosen by ALPN): the transport's HTTP/2
// server connection, with each request handed to the worker's handler and
// its answer sent back (streamed when the handler streams it).
class H2Session final : public Session {
 public:
  H2Session(Worker &worker, transport::TlsStream stream, boost::asio::ip::tcp::endpoint peer);

  // Serves the connection until it closes.
  boost::asio::awaitable<void> run();

  void shutdown_gracefully() override;
  void close() override;

 private:
  static boost::asio::awaitable<void> serve(Worker *worker,
                                            std::shared_ptr<transport::H2ServerStream> stream,
                                            boost::asio::ip::tcp::endpoint peer);

  Worker &worker_;
  std::shared_ptr<transport::H2ServerConnection> connection_;
};

}  // namespace vesk::http
