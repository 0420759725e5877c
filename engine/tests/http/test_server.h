#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/http/server.h"
#include "temp_dir.h"
#include "test_certificates.h"

namespace vesk::test {

// Options with short timeouts, two workers and a short graceful timeout.
http::ServerOptions quick_server_options();

// A Server on 127.0.0.1 with one TLS and one plain port (both chosen by the
// system), a fresh test CA, and `handler` on every worker. Stops at once
// when destroyed.
class TestServer {
 public:
  explicit TestServer(http::Handler handler, http::ServerOptions options = quick_server_options());
  ~TestServer();

  std::uint16_t tls_port() const { return tls_port_; }
  std::uint16_t plain_port() const { return plain_port_; }
  const TestCertificates &certificates() const { return certificates_; }
  http::Server &server() { return *server_; }

  // "https://127.0.0.1:PORT" + path or "http://127.0.0.1:PORT" + path.
  std::string url(bool tls, const std::string &path) const;

  // curl with the test CA trusted, a time limit and the given arguments.
  std::vector<std::string> curl(std::vector<std::string> arguments) const;

 private:
  TempDir directory_;
  TestCertificates certificates_;
  std::unique_ptr<http::Server> server_;
  std::uint16_t tls_port_ = 0;
  std::uint16_t plain_port_ = 0;
};

}  // namespace vesk::test
