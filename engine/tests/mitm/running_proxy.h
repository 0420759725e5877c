#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/mitm/proxy_handler.h"
#include "platform/mitm/proxy_options.h"
#include "platform/mitm/proxy_server.h"

namespace vesk::mitm::testing {

// The proxy on a free 127.0.0.1 port with the test files' root CA, serving
// on its own thread until it is stopped (at the latest when it goes away).
class RunningProxy {
 public:
  RunningProxy(std::shared_ptr<ProxyHandler> handler, std::size_t threads,
               std::chrono::milliseconds graceful_stop);
  RunningProxy(std::shared_ptr<ProxyHandler> handler, const ProxyOptions &options);
  ~RunningProxy();
  RunningProxy(const RunningProxy &) = delete;
  RunningProxy &operator=(const RunningProxy &) = delete;

  unsigned short port() const { return server_->port(); }
  // "http://127.0.0.1:PORT", as a client's proxy setting.
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port()); }

  // Asks the proxy to stop; it drains what is in progress.
  void request_stop() { server_->request_stop(); }
  // Stops the proxy and waits for it: what its serve() reported, if anything.
  std::optional<std::string> stop();

 private:
  std::unique_ptr<ProxyServer> server_;
  std::thread serving_;
  std::optional<std::string> serve_error_;
};

}  // namespace vesk::mitm::testing
