#pragma once

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "curl_client.h"
#include "event_capture.h"
#include "support/test_certificates.h"
#include "temp_dir.h"
#include "web_server/vesk_web_service.h"
#include "web_server/web_service_run.h"

namespace vesk::web_server::testing {

using test::CapturedEvent;
using test::EventCapture;

// A test CA and a server certificate for the hosts the tests use; the
// upstream client trusts the CA through SSL_CERT_FILE. Made once per process.
struct TestPki {
  static const TestPki &get();
  TestPki();

  test::TempDir directory;
  test::TestCertificates certificates;
};

// VESKWebService::run_server with dynamic ports on its own thread, or, when
// `ports` names them, run_web_service on those ports. The constructor
// returns once the start has been announced; the destructor stops the
// server and waits for the run to return.
class RunningWebService {
 public:
  RunningWebService(std::vector<ProxyDomainInfo> config, std::vector<ScriptEntity> scripts = {},
                    std::string mitm_port_path = "/nonexistent/mitm-port",
                    WebServiceOptions options = {}, ListenPorts ports = {});
  ~RunningWebService();
  RunningWebService(const RunningWebService &) = delete;
  RunningWebService &operator=(const RunningWebService &) = delete;

  uint16_t http_port() const { return http_port_; }
  uint16_t https_port() const { return https_port_; }
  VESKWebService &service() { return service_; }
  EventCapture &events() { return *events_; }

  // Stops the server and waits; returns what run_server returned.
  core::OpResult stop_and_wait();

  // curl to the HTTPS port as `host` (name resolved to 127.0.0.1, Host set to
  // `host` without port) over HTTP/2 or HTTP/1.1.
  CurlAnswer https(const std::string &host, const std::string &path, bool http2,
                   std::vector<std::string> extra = {}) const;
  // curl to the plain-HTTP port with Host `host`.
  CurlAnswer http(const std::string &host, const std::string &path,
                  std::vector<std::string> extra = {}) const;

 private:
  VESKWebService service_;
  bool fixed_ports_ = false;
  StopHandle fixed_ports_stop_;
  EventCapture *events_;
  std::thread runner_;
  std::optional<core::OpResult> result_;
  uint16_t http_port_ = 0;
  uint16_t https_port_ = 0;
};

// The ports named by "Server started:HTTP,HTTPS"; none for another text.
std::optional<std::pair<uint16_t, uint16_t>> started_ports(const std::string &message);

}  // namespace vesk::web_server::testing
