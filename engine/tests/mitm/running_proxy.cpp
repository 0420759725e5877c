#include "running_proxy.h"

#include <fstream>
#include <iterator>

#include "platform/mitm/certificate_authority.h"
#include "proxy_test_environment.h"

namespace vesk::mitm::testing {
namespace {

namespace asio = boost::asio;

std::string read_text(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

ProxyOptions with(std::size_t threads, std::chrono::milliseconds graceful_stop) {
  ProxyOptions options;
  options.threads = threads;
  options.deadlines.graceful_stop = graceful_stop;
  return options;
}

}  // namespace

RunningProxy::RunningProxy(std::shared_ptr<ProxyHandler> handler, std::size_t threads,
                           std::chrono::milliseconds graceful_stop)
    : RunningProxy(std::move(handler), with(threads, graceful_stop)) {}

RunningProxy::RunningProxy(std::shared_ptr<ProxyHandler> handler, const ProxyOptions &options) {
  const auto &files = proxy_test_files();
  auto runtime = std::make_unique<ProxyRuntime>(options.threads);
  asio::ip::tcp::acceptor listener(runtime->context(0), {asio::ip::make_address("127.0.0.1"), 0});
  server_ = std::make_unique<ProxyServer>(
      std::move(runtime), std::move(listener),
      std::make_shared<CertificateAuthority>(read_text(files.proxy_ca_certificate),
                                             read_text(files.proxy_ca_key)),
      std::move(handler), options);
  serving_ = std::thread([this] { serve_error_ = server_->serve(); });
}

RunningProxy::~RunningProxy() {
  stop();
}

std::optional<std::string> RunningProxy::stop() {
  server_->request_stop();
  if (serving_.joinable()) serving_.join();
  return serve_error_;
}

}  // namespace vesk::mitm::testing
