#include "test_upstream.h"

#include <sys/socket.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <optional>

namespace vesk::web_server::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

std::vector<std::string> ReceivedRequest::values(std::string_view name) const {
  std::vector<std::string> found;
  for (const auto &[field, value] : fields) {
    if (beast::iequals(field, name)) found.push_back(value);
  }
  return found;
}

std::string raw_response(int status, const std::vector<std::pair<std::string, std::string>> &fields,
                         const std::string &body) {
  std::string raw = "HTTP/1.1 " + std::to_string(status) + " Test\r\n";
  for (const auto &[name, value] : fields) raw += name + ": " + value + "\r\n";
  raw += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  return raw + body;
}

struct TestUpstream::Impl {
  Responder responder;
  asio::io_context io;
  tcp::acceptor acceptor{io};
  std::optional<asio::ssl::context> tls;
  mutable std::mutex mutex;
  std::vector<ReceivedRequest> received;
  std::vector<int> open_sockets;
  std::vector<std::thread> threads;
  std::thread accept_thread;

  template <class Stream>
  void serve(Stream &stream) {
    beast::flat_buffer buffer;
    for (;;) {
      beast::http::request_parser<beast::http::string_body> parser;
      parser.body_limit(64 * 1024 * 1024);
      beast::error_code error;
      beast::http::read(stream, buffer, parser, error);
      if (error) return;
      const auto &message = parser.get();
      ReceivedRequest request{
          std::string(message.method_string()), std::string(message.target()), {}, message.body()};
      for (const auto &field : message) {
        request.fields.emplace_back(std::string(field.name_string()), std::string(field.value()));
      }
      {
        std::lock_guard lock(mutex);
        received.push_back(request);
      }
      const std::string answer = responder(request);
      asio::write(stream, asio::buffer(answer), error);
      if (error || answer.find("\r\nConnection: close\r\n") != std::string::npos) return;
    }
  }

  // Forgets the socket before it closes, so that the destructor never shuts
  // down a descriptor number that has been reused meanwhile.
  void forget(int fd) {
    std::lock_guard lock(mutex);
    std::erase(open_sockets, fd);
  }

  void connection(tcp::socket socket) {
    const int fd = socket.native_handle();
    if (tls) {
      asio::ssl::stream<tcp::socket> stream(std::move(socket), *tls);
      beast::error_code error;
      stream.handshake(asio::ssl::stream_base::server, error);
      if (!error) serve(stream);
      forget(fd);
    } else {
      serve(socket);
      forget(fd);
    }
  }

  void accept_loop() {
    for (;;) {
      tcp::socket socket(io);
      beast::error_code error;
      acceptor.accept(socket, error);
      if (error) return;
      std::lock_guard lock(mutex);
      open_sockets.push_back(socket.native_handle());
      threads.emplace_back([this, s = std::move(socket)]() mutable { connection(std::move(s)); });
    }
  }
};

TestUpstream::TestUpstream(Responder responder, std::optional<Tls> tls)
    : impl_(std::make_unique<Impl>()) {
  impl_->responder = std::move(responder);
  if (tls) {
    impl_->tls.emplace(asio::ssl::context::tls_server);
    impl_->tls->use_certificate_chain_file(tls->certificate.string());
    impl_->tls->use_private_key_file(tls->key.string(), asio::ssl::context::pem);
  }
  const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
  impl_->acceptor.open(endpoint.protocol());
  impl_->acceptor.bind(endpoint);
  impl_->acceptor.listen();
  impl_->accept_thread = std::thread([impl = impl_.get()] { impl->accept_loop(); });
}

TestUpstream::~TestUpstream() {
  ::shutdown(impl_->acceptor.native_handle(), SHUT_RDWR);
  impl_->accept_thread.join();
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(impl_->mutex);
    for (int fd : impl_->open_sockets) ::shutdown(fd, SHUT_RDWR);
    threads = std::move(impl_->threads);
  }
  for (auto &thread : threads) thread.join();
}

uint16_t TestUpstream::port() const {
  return impl_->acceptor.local_endpoint().port();
}

std::vector<ReceivedRequest> TestUpstream::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->received;
}

}  // namespace vesk::web_server::testing
