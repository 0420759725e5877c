#include "platform/http/server_core.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/logger.h"
#include "platform/transport/close_on_exec.h"
#include "platform/transport/coroutine_failure.h"
#include "platform/transport/loop_thread.h"
#include "platform/transport/memory_return.h"
#include "platform/transport/tls_context.h"
#include "platform/transport/usable_processors.h"

namespace vesk::http {

namespace asio = boost::asio;
using asio::ip::tcp;

ServerCore::ServerCore(ServerOptions options, AppFactory app)
    : options_(options), app_(std::move(app)) {
  if (options_.worker_threads == 0) {
    options_.worker_threads = transport::usable_processors();
  }
}

ServerCore::~ServerCore() {
  stop(std::chrono::milliseconds::zero());
  wait();
  // Connections the stop cut off hold their listener's slots, whose timer
  // belongs to the accept loop: they go before it.
  workers_.clear();
}

boost::system::error_code ServerCore::bind(const std::string &address, std::uint16_t port,
                                           std::shared_ptr<asio::ssl::context> tls) {
  boost::system::error_code error;
  const asio::ip::address ip = asio::ip::make_address(address, error);
  if (error) return error;
  const tcp::endpoint endpoint(ip, port);
  tcp::acceptor acceptor(accept_context_);
  acceptor.open(endpoint.protocol(), error);
  if (error) return error;
  transport::set_close_on_exec(acceptor.native_handle());
  acceptor.set_option(tcp::acceptor::reuse_address(true), error);
  if (error) return error;
  acceptor.bind(endpoint, error);
  if (error) return error;
  acceptor.listen(options_.backlog, error);
  if (error) return error;
  if (tls) transport::install_alpn(*tls);
  const std::size_t limit = options_.max_connections_per_listener != 0
                                ? options_.max_connections_per_listener
                                : transport::connection_limit_per_listener();
  listeners_.push_back(Listener{
      std::move(acceptor), std::move(tls),
      std::make_shared<transport::ConnectionSlots>(accept_context_.get_executor(), limit)});
  return {};
}

std::vector<tcp::endpoint> ServerCore::local_endpoints() const {
  std::vector<tcp::endpoint> endpoints;
  for (const Listener &listener : listeners_) {
    boost::system::error_code error;
    endpoints.push_back(listener.acceptor.local_endpoint(error));
  }
  return endpoints;
}

void ServerCore::start() {
  std::lock_guard lock(mutex_);
  if (started_ || stopping_) return;
  started_ = true;
  transport::keep_freed_memory_for_reuse();
  for (std::size_t i = 0; i < options_.worker_threads; ++i) {
    workers_.push_back(std::make_unique<Worker>(options_, app_(i)));
  }
  for (auto &worker : workers_) worker->start();
  for (Listener &listener : listeners_) {
    asio::co_spawn(accept_context_, accept_loop(listener),
                   transport::logging_completion("accept loop"));
  }
  accept_thread_ = std::thread([this] {
    transport::prepare_loop_thread();
    accept_context_.run();
  });
}

void ServerCore::stop(std::chrono::milliseconds grace) {
  std::lock_guard lock(mutex_);
  const bool at_once = grace <= std::chrono::milliseconds::zero();
  if (stopped_at_once_ || (stopping_ && !at_once)) return;
  stopping_ = true;
  stopped_at_once_ = at_once;
  if (!started_) return;
  asio::post(accept_context_, [this] {
    boost::system::error_code ignored;
    for (Listener &listener : listeners_) {
      listener.acceptor.close(ignored);
      listener.slots->close();
    }
  });
  for (auto &worker : workers_) worker->stop(grace);
}

void ServerCore::wait() {
  std::lock_guard lock(wait_mutex_);
  for (auto &worker : workers_) worker->join();
  if (accept_thread_.joinable()) accept_thread_.join();
}

Worker &ServerCore::next_worker() {
  Worker &worker = *workers_[next_worker_];
  next_worker_ = (next_worker_ + 1) % workers_.size();
  return worker;
}

asio::awaitable<bool> ServerCore::accept_one(Listener &listener) {
  if (!co_await listener.slots->take()) co_return false;
  Worker &worker = next_worker();
  auto [error, socket] = co_await listener.acceptor.async_accept(
      worker.context(), asio::as_tuple(asio::use_awaitable));
  if (!listener.acceptor.is_open() || error) {
    listener.slots->give_back();
    if (!listener.acceptor.is_open()) co_return false;
    // Out of descriptors or a connection reset before it was taken: the
    // listener stays up and tries again shortly.
    core::engine_log().warn("accepting a connection failed: {}", error.message());
    asio::steady_timer backoff(accept_context_, std::chrono::milliseconds(50));
    co_await backoff.async_wait(asio::as_tuple(asio::use_awaitable));
    co_return true;
  }
  transport::set_close_on_exec(socket.native_handle());
  worker.adopt(std::move(socket), listener.tls, listener.slots);
  co_return true;
}

asio::awaitable<void> ServerCore::accept_loop(Listener &listener) {
  for (;;) {
    bool failed = false;
    try {
      if (!co_await accept_one(listener)) co_return;
    } catch (const std::exception &e) {
      // Out of memory, most likely: this connection is lost, the listener
      // is not.
      core::engine_log().error("the accept loop caught an unexpected error: {}", e.what());
      failed = true;
    } catch (...) {
      core::engine_log().error("the accept loop caught an unknown exception");
      failed = true;
    }
    if (failed) {
      asio::steady_timer pause(accept_context_, std::chrono::milliseconds(100));
      co_await pause.async_wait(asio::as_tuple(asio::use_awaitable));
    }
  }
}

}  // namespace vesk::http
