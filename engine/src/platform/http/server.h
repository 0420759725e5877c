#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/http/handler.h"
#include "platform/http/server_handle.h"
#include "platform/http/server_options.h"

namespace boost::asio::ssl {
class context;
}

namespace vesk::http {

class ServerCore;

// Builds the handler chain of one worker. Called once per worker thread, in
// the thread that calls start(), with the worker's index; each worker keeps
// its own handler (and whatever the handler owns) for its whole life.
using AppFactory = std::function<Handler(std::size_t worker_index)>;

// An HTTP server: HTTP/1.1 on plain ports; HTTP/2 or HTTP/1.1 chosen by ALPN
// on TLS ports.
//
// Threads: one accept thread runs every listener; N worker threads each run
// their own event loop and own the connections handed to them, so the
// handlers of one worker never run in parallel.
//
// Use: construct, bind() each port, start(), then stop_gracefully() or
// stop_now() from any thread and wait() for the end. The destructor stops
// the server at once and waits.
class Server {
 public:
  Server(ServerOptions options, AppFactory app);
  ~Server();
  Server(const Server &) = delete;
  Server &operator=(const Server &) = delete;

  // Opens a listener on `address`:`port` (port 0: the system chooses). With
  // `tls`, connections are TLS and the server installs ALPN ("h2",
  // "http/1.1") on that context; the context must already hold the
  // certificate chain and key (see transport::make_server_tls_context). Returns the
  // error of the system call that failed; nothing stays bound then. Call
  // before start() only.
  boost::system::error_code bind(const std::string &address, std::uint16_t port,
                                 std::shared_ptr<boost::asio::ssl::context> tls = nullptr);

  // The local endpoints of the bound listeners, in bind order (with the
  // actual ports).
  std::vector<boost::asio::ip::tcp::endpoint> local_endpoints() const;

  // Builds each worker's handler and starts the workers and the accept loop.
  // Call once.
  void start();

  // Stops accepting new connections and returns at once. Idle keep-alive
  // connections close, HTTP/2 connections send GOAWAY, running requests may
  // finish within the graceful timeout; then every connection is closed.
  // Thread-safe; later calls do nothing.
  void stop_gracefully();

  // Stops accepting and closes every connection now. Thread-safe.
  void stop_now();

  // Blocks until the server has stopped (returns at once when it was never
  // started). Call from a thread that is not one of the server's.
  void wait();

  // A handle for other threads that may outlive the server.
  ServerHandle handle() const;

 private:
  std::shared_ptr<ServerCore> core_;
};

}  // namespace vesk::http
