#include "platform/http/server.h"

#include "platform/http/server_core.h"

namespace vesk::http {

Server::Server(ServerOptions options, AppFactory app)
    : core_(std::make_shared<ServerCore>(options, std::move(app))) {}

Server::~Server() {
  core_->stop(std::chrono::milliseconds::zero());
  core_->wait();
}

boost::system::error_code Server::bind(const std::string &address, std::uint16_t port,
                                       std::shared_ptr<boost::asio::ssl::context> tls) {
  return core_->bind(address, port, std::move(tls));
}

std::vector<boost::asio::ip::tcp::endpoint> Server::local_endpoints() const {
  return core_->local_endpoints();
}

void Server::start() {
  core_->start();
}

void Server::stop_gracefully() {
  core_->stop_gracefully();
}

void Server::stop_now() {
  core_->stop(std::chrono::milliseconds::zero());
}

void Server::wait() {
  core_->wait();
}

ServerHandle Server::handle() const {
  return ServerHandle(core_);
}

}  // namespace vesk::http
