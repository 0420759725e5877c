#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/http/server.h"
#include "platform/http/worker.h"
#include "platform/transport/connection_slots.h"

namespace vesk::http {

// The shared state behind Server and ServerHandle.
class ServerCore {
 public:
  ServerCore(ServerOptions options, AppFactory app);
  ~ServerCore();

  boost::system::error_code bind(const std::string &address, std::uint16_t port,
                                 std::shared_ptr<boost::asio::ssl::context> tls);
  std::vector<boost::asio::ip::tcp::endpoint> local_endpoints() const;
  void start();
  // Zero grace closes everything at once.
  void stop(std::chrono::milliseconds grace);
  void stop_gracefully() { stop(options_.deadlines.graceful_stop); }
  void wait();

 private:
  struct Listener {
    boost::asio::ip::tcp::acceptor acceptor;
    std::shared_ptr<boost::asio::ssl::context> tls;
    std::shared_ptr<transport::ConnectionSlots> slots;
  };

  boost::asio::awaitable<void> accept_loop(Listener &listener);
  // One connection accepted and handed to a worker; false once the listener
  // closed.
  boost::asio::awaitable<bool> accept_one(Listener &listener);
  Worker &next_worker();

  ServerOptions options_;
  AppFactory app_;
  std::vector<std::unique_ptr<Worker>> workers_;
  std::size_t next_worker_ = 0;

  mutable std::mutex mutex_;  // guards started_, stopping_ and stopped_at_once_
  bool started_ = false;
  bool stopping_ = false;
  bool stopped_at_once_ = false;

  std::mutex wait_mutex_;
  boost::asio::io_context accept_context_{1};
  std::list<Listener> listeners_;
  std::thread accept_thread_;
};

}  // namespace vesk::http
