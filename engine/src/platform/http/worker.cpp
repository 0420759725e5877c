#include "platform/http/worker.h"

#include <openssl/ssl.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <vector>

#include "core/logger.h"
#include "platform/http/h1_session.h"
#include "platform/http/h2_session.h"
#include "platform/http/session.h"
#include "platform/transport/coroutine_failure.h"
#include "platform/transport/loop_thread.h"
#include "platform/transport/origin_pool.h"
#include "platform/transport/stream_types.h"

namespace vesk::http {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
using transport::TlsStream;

// A connection still in its TLS handshake: a stop simply closes it.
class Handshake final : public Session {
 public:
  explicit Handshake(TlsStream &stream) : stream_(stream) {}
  void shutdown_gracefully() override { stream_.close(); }
  void close() override { stream_.close(); }

 private:
  TlsStream &stream_;
};

bool negotiated_h2(TlsStream &stream) {
  const unsigned char *protocol = nullptr;
  unsigned int length = 0;
  SSL_get0_alpn_selected(stream.native_handle(), &protocol, &length);
  return length == 2 && protocol[0] == 'h' && protocol[1] == '2';
}

asio::awaitable<void> serve_tls(Worker &worker, asio::ip::tcp::socket socket,
                                asio::ip::tcp::endpoint peer,
                                std::shared_ptr<asio::ssl::context> tls) {
  TlsStream stream(std::move(socket), *tls);
  stream.keep_buffers_while_warm();
  stream.trust_drained_marks();
  {
    Handshake handshake(stream);
    SessionRegistration registration(worker, handshake);
    stream.expires_after(worker.options().deadlines.tls_handshake);
    auto [error] = co_await stream.async_handshake(asio::ssl::stream_base::server,
                                                   asio::as_tuple(asio::use_awaitable));
    if (error) {
      core::engine_log().debug("TLS handshake with {} failed: {}", peer.address().to_string(),
                               error.message());
      co_return;
    }
  }
  if (worker.stopping()) co_return;
  if (negotiated_h2(stream)) {
    auto session = std::make_shared<H2Session>(worker, std::move(stream), peer);
    co_await session->run();
  } else {
    auto session = std::make_shared<H1Session<TlsStream>>(worker, std::move(stream), peer, true);
    co_await session->run();
  }
}

asio::awaitable<void> serve_connection(Worker &worker, asio::ip::tcp::socket socket,
                                       std::shared_ptr<asio::ssl::context> tls) {
  if (worker.stopping()) co_return;
  boost::system::error_code error;
  const asio::ip::tcp::endpoint peer = socket.remote_endpoint(error);
  if (error) co_return;  // already gone
  socket.set_option(asio::ip::tcp::no_delay(true), error);
  if (tls) {
    co_await serve_tls(worker, std::move(socket), peer, std::move(tls));
    co_return;
  }
  transport::PlainStream stream(std::move(socket));
  stream.trust_drained_marks();
  auto session =
      std::make_shared<H1Session<transport::PlainStream>>(worker, std::move(stream), peer, false);
  co_await session->run();
}

}  // namespace

Worker::Worker(const ServerOptions &options, Handler handler)
    : options_(options), handler_(std::move(handler)) {}

Worker::~Worker() {
  // The loop's pending handlers die with it and unregister their sessions;
  // the grace timer is gone by then.
  destroying_ = true;
}

void Worker::start() {
  work_.emplace(context_.get_executor());
  thread_ = std::thread([this] {
    transport::prepare_loop_thread();
    for (;;) {
      try {
        context_.run();
        return;
      } catch (const std::exception &e) {
        core::engine_log().error("server worker caught an unexpected error: {}", e.what());
      } catch (...) {
        core::engine_log().error("server worker caught an unknown exception");
      }
    }
  });
}

void Worker::join() {
  if (thread_.joinable()) thread_.join();
}

void Worker::adopt(asio::ip::tcp::socket socket, std::shared_ptr<asio::ssl::context> tls,
                   std::shared_ptr<transport::ConnectionSlots> slots) {
  asio::co_spawn(context_, serve_connection(*this, std::move(socket), std::move(tls)),
                 [slots = std::move(slots)](std::exception_ptr failure) {
                   transport::log_coroutine_failure("connection", failure);
                   slots->give_back();
                 });
}

void Worker::stop(std::chrono::milliseconds grace) {
  asio::post(context_, [this, grace] { begin_stop(grace); });
}

void Worker::add(Session &session) {
  sessions_.insert(&session);
}

void Worker::remove(Session &session) {
  sessions_.erase(&session);
  if (stopping_ && !destroying_ && sessions_.empty()) grace_timer_.cancel();
}

void Worker::begin_stop(std::chrono::milliseconds grace) {
  if (!stopping_) {
    stopping_ = true;
    work_.reset();
    // Idle origin connections (and the timer that sweeps them) would keep
    // the loop alive; requests still running open their own.
    transport::OriginPool::close_all_of(context_);
    const std::vector<Session *> sessions(sessions_.begin(), sessions_.end());
    for (Session *session : sessions) {
      if (sessions_.contains(session)) session->shutdown_gracefully();
    }
  }
  if (grace <= std::chrono::milliseconds::zero()) {
    close_all();
    context_.stop();
    return;
  }
  if (sessions_.empty()) return;
  grace_timer_.expires_after(grace);
  grace_timer_.async_wait([this](boost::system::error_code error) {
    if (error) return;  // every session ended in time
    close_all();
    context_.stop();
  });
}

void Worker::close_all() {
  const std::vector<Session *> sessions(sessions_.begin(), sessions_.end());
  for (Session *session : sessions) {
    if (sessions_.contains(session)) session->close();
  }
}

}  // namespace vesk::http
