#include "web_service_harness.h"

#include <cstdlib>
#include <stdexcept>

#include "core/settings.h"

namespace vesk::web_server::testing {

TestPki::TestPki()
    : certificates(test::make_test_certificates(
          directory.path(),
          {"store.test", "other.test", "pass.test", core::settings().local_service_host})) {
  ::setenv("SSL_CERT_FILE", certificates.root_cert.c_str(), 1);
}

const TestPki &TestPki::get() {
  // Made once per test program; its directory goes when the program exits.
  static const TestPki pki;
  return pki;
}

std::optional<std::pair<uint16_t, uint16_t>> started_ports(const std::string &message) {
  constexpr std::string_view kPrefix = "Server started:";
  if (!message.starts_with(kPrefix)) return std::nullopt;
  const auto comma = message.find(',');
  if (comma == std::string::npos) return std::nullopt;
  const int http = std::stoi(message.substr(kPrefix.size(), comma - kPrefix.size()));
  const int https = std::stoi(message.substr(comma + 1));
  return std::pair{static_cast<uint16_t>(http), static_cast<uint16_t>(https)};
}

RunningWebService::RunningWebService(std::vector<ProxyDomainInfo> config,
                                     std::vector<ScriptEntity> scripts, std::string mitm_port_path,
                                     WebServiceOptions options, ListenPorts ports)
    : service_(options), fixed_ports_(ports.http != 0 || ports.https != 0) {
  const auto &pki = TestPki::get();
  events_ = &EventCapture::install();
  events_->clear();
  runner_ = std::thread([this, config = std::move(config), scripts = std::move(scripts),
                         port_path = std::move(mitm_port_path), &pki, options, ports]() mutable {
    if (!fixed_ports_) {
      result_ = service_.run_server(std::move(config), pki.certificates.leaf_cert.string(),
                                    pki.certificates.leaf_key.string(), true, std::move(port_path),
                                    std::move(scripts));
      return;
    }
    WebServiceInputs inputs{std::move(config), pki.certificates.leaf_cert.string(),
                            pki.certificates.leaf_key.string(), std::move(port_path),
                            std::move(scripts)};
    result_ = run_web_service(std::move(inputs), ports, options, fixed_ports_stop_);
  });
  const auto event = events_->next();
  const auto started = event ? started_ports(event->message) : std::nullopt;
  if (!started) {
    static_cast<void>(stop_and_wait());
    throw std::runtime_error("the web service did not start: " +
                             (event ? event->message : std::string("no event")));
  }
  http_port_ = started->first;
  https_port_ = started->second;
}

RunningWebService::~RunningWebService() {
  if (runner_.joinable()) static_cast<void>(stop_and_wait());
}

core::OpResult RunningWebService::stop_and_wait() {
  if (fixed_ports_) {
    fixed_ports_stop_.stop_gracefully();
  } else {
    service_.stop_server();
  }
  runner_.join();
  return *result_;
}

CurlAnswer RunningWebService::https(const std::string &host, const std::string &path, bool http2,
                                    std::vector<std::string> extra) const {
  const std::string port = std::to_string(https_port_);
  std::vector<std::string> arguments{http2 ? "--http2" : "--http1.1",
                                     "--cacert",
                                     TestPki::get().certificates.root_cert.string(),
                                     "--resolve",
                                     host + ":" + port + ":127.0.0.1",
                                     "-H",
                                     "Host: " + host};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  arguments.push_back("https://" + host + ":" + port + path);
  return run_curl(arguments);
}

CurlAnswer RunningWebService::http(const std::string &host, const std::string &path,
                                   std::vector<std::string> extra) const {
  std::vector<std::string> arguments{"--http1.1", "-H", "Host: " + host};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  arguments.push_back("http://127.0.0.1:" + std::to_string(http_port_) + path);
  return run_curl(arguments);
}

}  // namespace vesk::web_server::testing
