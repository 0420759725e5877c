#pragma once

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <unordered_set>

#include "platform/http/handler.h"
#include "platform/http/server_options.h"
#include "platform/transport/connection_slots.h"

namespace boost::asio::ssl {
class context;
}

namespace vesk::http {

class Session;

// One server worker: a thread with its own event loop that owns the
// connections handed to it and runs their handlers one at a time.
class Worker {
 public:
  Worker(const ServerOptions &options, Handler handler);
  ~Worker();
  Worker(const Worker &) = delete;
  Worker &operator=(const Worker &) = delete;

  void start();
  void join();

  // Takes over an accepted connection, and gives its slot back when it
  // ends. Thread-safe.
  void adopt(boost::asio::ip::tcp::socket socket, std::shared_ptr<boost::asio::ssl::context> tls,
             std::shared_ptr<transport::ConnectionSlots> slots);

  // Stops taking connections; connections get `grace` to finish their
  // running requests, then the loop ends. Thread-safe.
  void stop(std::chrono::milliseconds grace);

  boost::asio::io_context &context() { return context_; }
  const ServerOptions &options() const { return options_; }
  const Handler &handler() const { return handler_; }
  bool stopping() const { return stopping_; }

  // Sessions announce themselves for the duration of their life (worker
  // thread only).
  void add(Session &session);
  void remove(Session &session);

 private:
  void begin_stop(std::chrono::milliseconds grace);
  void close_all();

  const ServerOptions &options_;
  Handler handler_;
  std::unordered_set<Session *> sessions_;
  bool stopping_ = false;
  bool destroying_ = false;
  // Declared after what its pending handlers touch, so it goes first.
  // Only this worker's thread reads and writes its sockets (the accept
  // thread opens them on this loop and hands them over by a post), so their
  // operations take no lock; posts and registrations from other threads
  // still do.
  boost::asio::io_context context_{BOOST_ASIO_CONCURRENCY_HINT_UNSAFE_IO};
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work_;
  boost::asio::steady_timer grace_timer_{context_};
  std::thread thread_;
};

// Keeps a session announced to its worker while it lives.
class SessionRegistration {
 public:
  SessionRegistration(Worker &worker, Session &session) : worker_(worker), session_(session) {
    worker_.add(session_);
  }
  ~SessionRegistration() { worker_.remove(session_); }
  SessionRegistration(const SessionRegistration &) = delete;
  SessionRegistration &operator=(const SessionRegistration &) = delete;

 private:
  Worker &worker_;
  Session &session_;
};

}  // namespace vesk::http
