// A real browser through each acceleration mode, with the default settings:
// headless Chromium (fresh profile, a fresh NSS database that trusts only the
// root authority) loads a page of a proxied host from the real web service,
// in front of a local origin, with the user's scripts; in the PAC and
// system-proxy modes through the real intercepting proxy. The configuration
// holds the local service entry, as the application builds it. The page must
// show what the injected scripts did, so they were loaded from the local
// service host.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "certificate/certificate_manager.h"
#include "core/event.h"
#include "core/settings.h"
#include "event_capture.h"
#include "proxy_client.h"
#include "proxy_service/vesk_mitm_service.h"
#include "proxy_test_environment.h"
#include "test_origin.h"
#include "web_server/vesk_web_service.h"

namespace vesk::web_server {
namespace {

namespace fs = std::filesystem;
using mitm::testing::run_command;

// How the browser reaches the web service.
enum class Mode {
  pac,     // the PAC file of the web service sends the proxied hosts to the proxy
  system,  // every request goes to the proxy
  hosts,   // the proxied hosts resolve to the web service (the hosts file)
};

std::string mode_name(const ::testing::TestParamInfo<Mode> &info) {
  switch (info.param) {
    case Mode::pac:
      return "Pac";
    case Mode::system:
      return "SystemProxy";
    case Mode::hosts:
      return "Hosts";
  }
  return "Unknown";
}

bool installed(const std::string &program) {
  return run_command("command -v " + program).first == 0;
}

void write_text(const fs::path &path, const std::string &text) {
  std::ofstream(path, std::ios::binary) << text;
}

// What `base.js` and the injected user script do to the page.
constexpr const char *kBaseScriptMark = "data-base-script=\"ran\"";
constexpr const char *kUserScriptMark = "<p id=\"injected\">changed by the user script</p>";

// The ports named by "Server started:HTTP,HTTPS" (web service) or
// "Server started:PORT" (proxy).
std::vector<std::string> started_ports(const std::string &text) {
  const std::string prefix = "Server started:";
  if (text.rfind(prefix, 0) != 0) return {};
  std::vector<std::string> ports;
  std::string rest = text.substr(prefix.size());
  for (std::size_t comma; (comma = rest.find(',')) != std::string::npos;) {
    ports.push_back(rest.substr(0, comma));
    rest = rest.substr(comma + 1);
  }
  ports.push_back(rest);
  return ports;
}

// One acceleration run as the application starts it: the web service with
// dynamic ports, then, in the proxy modes, the intercepting proxy in front of
// its HTTP port.
class ChromiumEndToEndTest : public ::testing::TestWithParam<Mode> {
 protected:
  void SetUp() override {
    if (!installed("chromium") || !installed("certutil")) {
      GTEST_SKIP() << "chromium and certutil (libnss3-tools) are needed";
    }
    ASSERT_EQ(std::getenv("VELKOR_LOCAL_SERVICE_HOST"), nullptr)
        << "this test runs with the default local service host";
    const auto &files = mitm::testing::proxy_test_files();
    directory_ = files.directory / ("chromium-" + mode_name({GetParam(), 0}));
    fs::create_directories(directory_);
    origin_.emplace(files.origin_certificate, files.origin_key);
    local_host_ = core::settings().local_service_host;

    const std::string certificate = (directory_ / "server_crt.crt").string();
    const std::string key = (directory_ / "server.key").string();
    const auto made = certificate::VESKCertificateManager().generate_server_file(
        certificate, key, {"steamcommunity.com", local_host_}, files.proxy_ca_certificate,
        files.proxy_ca_key);
    ASSERT_TRUE(made.ok()) << made.error();
    write_text(directory_ / "base.js",
               "document.documentElement.setAttribute('data-base-script', 'ran');\n");
    write_text(directory_ / "inject.js",
               "// ==UserScript==\n"
               "// @match https://steamcommunity\\.com/\n"
               "// ==/UserScript==\n"
               "var mark = document.createElement('p');\n"
               "mark.id = 'injected';\n"
               "mark.textContent = 'changed by the user script';\n"
               "document.body.appendChild(mark);\n");
    const std::vector<ProxyDomainInfo> config = {
        {"https://localhost:" + std::to_string(origin_->port()) + "/", "steamcommunity.com", 443},
        {"http://127.0.0.1/", local_host_, 443},
    };
    const std::vector<ScriptEntity> scripts = {{(directory_ / "base.js").string()},
                                               {(directory_ / "inject.js").string()}};
    const std::string port_file = (directory_ / "mitm_port").string();

    events_.clear();
    web_run_ = std::thread([=, this] {
      web_result_ = web_service_.run_server(config, certificate, key, true, port_file, scripts);
    });
    const auto web_started =
        events_.next_text(core::event_kind::kWebService).value_or("(no event)");
    const auto web_ports = started_ports(web_started);
    ASSERT_EQ(web_ports.size(), 2u) << web_started;
    http_port_ = web_ports[0];
    https_port_ = web_ports[1];
    if (GetParam() == Mode::hosts) return;

    proxy_run_ = std::thread([=, this] {
      proxy_.run_mitm_server("127.0.0.1:" + http_port_, config, files.proxy_ca_certificate,
                             files.proxy_ca_key, port_file);
    });
    const auto proxy_started =
        events_.next_text(core::event_kind::kMitmProxy).value_or("(no event)");
    const auto proxy_ports = started_ports(proxy_started);
    ASSERT_EQ(proxy_ports.size(), 1u) << proxy_started;
    proxy_port_ = proxy_ports[0];
  }

  void TearDown() override {
    if (proxy_run_.joinable()) {
      proxy_.stop_server();
      proxy_run_.join();
    }
    if (web_run_.joinable()) {
      web_service_.stop_server();
      web_run_.join();
      ASSERT_TRUE(web_result_.has_value() && web_result_->ok());
    }
  }

  // How Chromium is pointed at the servers in `mode`.
  std::string mode_options(Mode mode) const {
    switch (mode) {
      case Mode::pac:
        return "--proxy-pac-url=http://127.0.0.1:" + http_port_ + "/pac";
      case Mode::system:
        return "--proxy-server=127.0.0.1:" + proxy_port_;
      case Mode::hosts:
        return "--no-proxy-server '--host-resolver-rules=MAP steamcommunity.com 127.0.0.1:" +
               https_port_ + ",MAP " + local_host_ + " 127.0.0.1:" + https_port_ + "'";
    }
    return "";
  }

  // The page's DOM after it loaded, as Chromium dumps it.
  std::pair<int, std::string> load_in_chromium(const std::string &url) const {
    const auto &files = mitm::testing::proxy_test_files();
    const fs::path home = directory_ / "home";
    const fs::path nss = home / ".pki" / "nssdb";
    fs::create_directories(nss);
    const std::string db = "sql:" + nss.string();
    if (run_command("certutil -d " + db + " -N --empty-password").first != 0 ||
        run_command("certutil -d " + db + " -A -t C,, -n velkor-test-root -i " +
                    files.proxy_ca_certificate)
                .first != 0) {
      return {-1, "certutil could not make the NSS database"};
    }
    return run_command("HOME=" + home.string() +
                       " timeout 60 chromium --headless --no-sandbox --disable-gpu"
                       " --disable-background-networking --disable-component-update"
                       " --disable-sync --no-first-run --user-data-dir=" +
                       (home / "profile").string() + " " + mode_options(GetParam()) +
                       " --dump-dom " + url);
  }

  test::EventCapture &events_ = test::EventCapture::install();
  fs::path directory_;
  std::optional<mitm::testing::TestOrigin> origin_;
  std::string local_host_;
  VESKWebService web_service_;
  VESKMITMService proxy_;
  std::thread web_run_;
  std::optional<core::OpResult> web_result_;
  std::thread proxy_run_;
  std::string http_port_;
  std::string https_port_;
  std::string proxy_port_;
};

TEST_P(ChromiumEndToEndTest, ThePageShowsTheInjectedScriptsEffect) {
  const auto [exit_code, dom] = load_in_chromium("https://steamcommunity.com/page.html");
  EXPECT_EQ(exit_code, 0) << dom;
  EXPECT_NE(dom.find("hello from origin"), std::string::npos) << dom;
  EXPECT_NE(dom.find("src=\"https://" + local_host_ + "/script/inject.js\""), std::string::npos)
      << dom;
  EXPECT_NE(dom.find(kBaseScriptMark), std::string::npos) << dom;
  EXPECT_NE(dom.find(kUserScriptMark), std::string::npos) << dom;
  const auto seen = origin_->requests(1);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front().target, "/page.html");
  EXPECT_EQ(seen.front().header("Host"), "steamcommunity.com");
}

INSTANTIATE_TEST_SUITE_P(Modes, ChromiumEndToEndTest,
                         ::testing::Values(Mode::pac, Mode::system, Mode::hosts), mode_name);

}  // namespace
}  // namespace vesk::web_server
