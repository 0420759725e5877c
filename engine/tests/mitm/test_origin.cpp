#include "test_origin.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "gzip_text.h"

namespace vesk::mitm::testing {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace websocket = boost::beast::websocket;
constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);
constexpr const char *kPage =
    "<!DOCTYPE html><html><head><title>origin page</title></head>"
    "<body><p>hello from origin</p></body></html>";

}  // namespace

std::string SeenRequest::header(const std::string &name) const {
  for (const auto &[field, value] : headers) {
    if (beast::iequals(field, name)) return value;
  }
  return "";
}

TestOrigin::TestOrigin(const std::filesystem::path &certificate, const std::filesystem::path &key)
    : acceptor_(io_, {asio::ip::make_address("127.0.0.1"), 0}) {
  if (!certificate.empty()) {
    tls_ = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
    tls_->use_certificate_chain_file(certificate.string());
    tls_->use_private_key_file(key.string(), asio::ssl::context::pem);
  }
  port_ = acceptor_.local_endpoint().port();
  asio::co_spawn(io_, accept_loop(), asio::detached);
  thread_ = std::thread([this] { io_.run(); });
}

TestOrigin::~TestOrigin() {
  released_ = true;
  io_.stop();
  thread_.join();
}

void TestOrigin::release() {
  released_ = true;
}

void TestOrigin::record(SeenRequest request) {
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(std::move(request));
  }
  arrived_.notify_all();
}

std::vector<SeenRequest> TestOrigin::requests(std::size_t count) {
  std::unique_lock lock(mutex_);
  arrived_.wait_for(lock, std::chrono::seconds(20), [&] { return requests_.size() >= count; });
  return requests_;
}

asio::awaitable<void> TestOrigin::wait_released() {
  asio::steady_timer timer(co_await asio::this_coro::executor);
  while (!released_) {
    timer.expires_after(std::chrono::milliseconds(10));
    co_await timer.async_wait(kTuple);
  }
}

asio::awaitable<void> TestOrigin::accept_loop() {
  for (;;) {
    auto [ec, socket] = co_await acceptor_.async_accept(kTuple);
    if (ec) co_return;
    asio::co_spawn(io_, serve_connection(std::move(socket)), asio::detached);
  }
}

asio::awaitable<void> TestOrigin::serve_connection(asio::ip::tcp::socket socket) {
  beast::tcp_stream tcp(std::move(socket));
  if (!tls_) {
    co_await serve(std::move(tcp));
    co_return;
  }
  asio::ssl::stream<beast::tcp_stream> stream(std::move(tcp), *tls_);
  auto [ec] = co_await stream.async_handshake(asio::ssl::stream_base::server, kTuple);
  if (!ec) co_await serve(std::move(stream));
}

template <class Stream>
asio::awaitable<void> TestOrigin::serve(Stream stream) {
  beast::flat_buffer buffer;
  for (;;) {
    http::request_parser<http::string_body> parser;
    parser.body_limit(boost::none);
    auto [ec, n] = co_await http::async_read(stream, buffer, parser, kTuple);
    if (ec) co_return;
    auto request = parser.release();
    SeenRequest seen{std::string(request.method_string()),
                     std::string(request.target()),
                     {},
                     request.body().size()};
    for (const auto &field : request) {
      seen.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    }
    record(seen);

    if (websocket::is_upgrade(request)) {
      websocket::stream<Stream> ws(std::move(stream));
      auto [accept_error] = co_await ws.async_accept(request, kTuple);
      while (!accept_error) {
        beast::flat_buffer message;
        auto [read_error, size] = co_await ws.async_read(message, kTuple);
        if (read_error) co_return;
        ws.text(ws.got_text());
        auto [write_error, written] = co_await ws.async_write(message.data(), kTuple);
        if (write_error) co_return;
      }
      co_return;
    }
    if (seen.target == "/stream") {
      const std::string head =
          "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nfirst\r\n";
      co_await asio::async_write(stream, asio::buffer(head), kTuple);
      co_await wait_released();
      const std::string tail = "6\r\nsecond\r\n0\r\n\r\n";
      co_await asio::async_write(stream, asio::buffer(tail), kTuple);
      continue;
    }
    http::response<http::string_body> answer(http::status::ok, 11);
    if (seen.target == "/echo") {
      answer.body() = request.body();
    } else if (seen.target == "/page.html") {
      answer.set(http::field::content_type, "text/html; charset=utf-8");
      answer.set(http::field::content_encoding, "gzip");
      answer.body() = vesk::test::gzip(kPage);
    } else if (seen.target == "/hold") {
      co_await wait_released();
      answer.body() = "held";
    } else {
      answer.insert("X-MiXeD-Case", "kept");
      answer.body() = "hello from origin";
    }
    answer.keep_alive(request.keep_alive());
    answer.prepare_payload();
    auto [write_error, written] = co_await http::async_write(stream, answer, kTuple);
    if (write_error || !request.keep_alive()) co_return;
  }
}

}  // namespace vesk::mitm::testing
