#include "h2_test_origin.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <stdexcept>

#include "echo_handler.h"
#include "platform/transport/tls_context.h"
#include "proxy_test_environment.h"

namespace vesk::mitm::testing {
namespace {

namespace asio = boost::asio;

// Counts the request while it runs.
struct InFlight {
  explicit InFlight(H2OriginLog &log) : log_(log) {
    const int now = ++log_.in_flight;
    int most = log_.most_in_flight.load();
    while (now > most && !log_.most_in_flight.compare_exchange_weak(most, now)) {
    }
  }
  ~InFlight() { --log_.in_flight; }
  H2OriginLog &log_;
};

asio::awaitable<http::Response> answer(std::shared_ptr<H2OriginLog> log, http::Handler echo,
                                       http::Request &request) {
  {
    std::lock_guard lock(log->mutex);
    log->peers.insert(request.peer.address().to_string() + ":" +
                      std::to_string(request.peer.port()));
    ++log->requests;
    if (request.version == transport::HttpVersion::http_2) ++log->http2_requests;
  }
  InFlight counted(*log);
  if (request.path == "/slow") {
    asio::steady_timer timer(co_await asio::this_coro::executor, std::chrono::milliseconds(300));
    co_await timer.async_wait(asio::as_tuple(asio::use_awaitable));
    co_return http::Response::text(200, "slow done\n");
  }
  if (request.path == "/huge") {
    const std::size_t mib = request.query ? std::stoul(request.query->substr(4)) : 1;
    std::string body(mib << 20, '\0');
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = huge_answer_byte(i);
    co_return http::Response::text(200, std::move(body), "application/octet-stream");
  }
  co_return co_await echo(request);
}

}  // namespace

char huge_answer_byte(std::size_t index) {
  return static_cast<char>('A' + (index * 7 + index / 4093) % 26);
}

H2TestOrigin::H2TestOrigin() : log_(std::make_shared<H2OriginLog>()) {
  http::ServerOptions options;
  options.worker_threads = 2;
  options.deadlines.graceful_stop = std::chrono::seconds(1);
  auto log = log_;
  server_ = std::make_unique<http::Server>(options, [log](std::size_t) -> http::Handler {
    http::Handler echo = vesk::test::echo_handler();
    return [log, echo](http::Request &request) { return answer(log, echo, request); };
  });
  const auto &files = proxy_test_files();
  auto tls = transport::make_server_tls_context();
  tls->use_certificate_chain_file(files.origin_certificate);
  tls->use_private_key_file(files.origin_key, asio::ssl::context::pem);
  if (auto error = server_->bind("127.0.0.1", 0, tls)) throw std::runtime_error(error.message());
  port_ = server_->local_endpoints().at(0).port();
  server_->start();
}

H2TestOrigin::~H2TestOrigin() {
  server_->stop_now();
  server_->wait();
}

}  // namespace vesk::mitm::testing
