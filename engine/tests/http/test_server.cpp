#include "test_server.h"

#include <boost/asio/ssl/context.hpp>
#include <stdexcept>

#include "platform/transport/tls_context.h"

namespace vesk::test {

http::ServerOptions quick_server_options() {
  http::ServerOptions options;
  options.worker_threads = 2;
  options.deadlines.tls_handshake = std::chrono::seconds(2);
  options.deadlines.request_head = std::chrono::seconds(2);
  options.deadlines.idle_keep_alive = std::chrono::seconds(2);
  options.deadlines.body_read = std::chrono::seconds(2);
  options.deadlines.body_write = std::chrono::seconds(2);
  options.deadlines.graceful_stop = std::chrono::seconds(5);
  return options;
}

TestServer::TestServer(http::Handler handler, http::ServerOptions options)
    : certificates_(make_test_certificates(directory_.path())) {
  server_ = std::make_unique<http::Server>(options, [handler](std::size_t) { return handler; });
  auto tls = transport::make_server_tls_context();
  tls->use_certificate_chain_file(certificates_.leaf_cert.string());
  tls->use_private_key_file(certificates_.leaf_key.string(), boost::asio::ssl::context::pem);
  if (auto error = server_->bind("127.0.0.1", 0, tls)) throw std::runtime_error(error.message());
  if (auto error = server_->bind("127.0.0.1", 0)) throw std::runtime_error(error.message());
  const auto endpoints = server_->local_endpoints();
  tls_port_ = endpoints.at(0).port();
  plain_port_ = endpoints.at(1).port();
  server_->start();
}

TestServer::~TestServer() {
  server_->stop_now();
  server_->wait();
}

std::string TestServer::url(bool tls, const std::string &path) const {
  return std::string(tls ? "https" : "http") +
         "://127.0.0.1:" + std::to_string(tls ? tls_port_ : plain_port_) + path;
}

std::vector<std::string> TestServer::curl(std::vector<std::string> arguments) const {
  std::vector<std::string> argv{"curl", "-sS",      "--max-time",
                                "20",   "--cacert", certificates_.root_cert.string()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return argv;
}

}  // namespace vesk::test
