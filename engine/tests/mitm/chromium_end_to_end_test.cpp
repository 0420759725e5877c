#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <thread>

#include "core/event.h"
#include "event_capture.h"
#include "proxy_client.h"
#include "proxy_test_environment.h"
#include "test_origin.h"
#include "web_server/vesk_mitm_service.h"

namespace vesk::web_server {
namespace {

namespace fs = std::filesystem;
using mitm::testing::run_command;

bool installed(const std::string &program) {
  return run_command("command -v " + program).first == 0;
}

// A real browser, headless Chromium with a fresh profile and a fresh NSS
// database that trusts only the proxy's root, loads a page of a proxied host
// through a proxy run of the service.
TEST(ChromiumThroughProxyTest, LoadsAProxiedPageFromTheWebService) {
  if (!installed("chromium") || !installed("certutil")) {
    GTEST_SKIP() << "chromium and certutil (libnss3-tools) are needed";
  }
  const auto &files = mitm::testing::proxy_test_files();
  auto &events = test::EventCapture::install();
  events.clear();
  mitm::testing::TestOrigin web_service;
  VESKMITMService service;
  std::thread run([&] {
    service.run_mitm_server("127.0.0.1:" + std::to_string(web_service.port()),
                            {{"https://steamcommunity.com/", "steamcommunity.com", 443}},
                            files.proxy_ca_certificate, files.proxy_ca_key,
                            (files.directory / "chromium-port").string());
  });
  const auto started = events.next_text(core::event_kind::kMitmProxy).value_or("(no event)");
  ASSERT_EQ(started.rfind("Server started:", 0), 0u) << started;
  const std::string port = started.substr(std::string("Server started:").size());

  const fs::path home = files.directory / "chromium-home";
  const fs::path nss = home / ".pki" / "nssdb";
  fs::create_directories(nss);
  const std::string db = "sql:" + nss.string();
  ASSERT_EQ(run_command("certutil -d " + db + " -N --empty-password").first, 0);
  ASSERT_EQ(run_command("certutil -d " + db + " -A -t C,, -n vesk-test-root -i " +
                        files.proxy_ca_certificate)
                .first,
            0);
  const auto [exit_code, dom] = run_command(
      "HOME=" + home.string() +
      " timeout 60 chromium --headless --no-sandbox --disable-gpu"
      " --disable-background-networking --disable-component-update --disable-sync"
      " --no-first-run --user-data-dir=" +
      (home / "profile").string() + " --proxy-server=127.0.0.1:" + port +
      " --dump-dom https://steamcommunity.com/page");

  service.stop_server();
  EXPECT_EQ(events.next_text(core::event_kind::kMitmProxy).value_or("(no event)"), "Server stop");
  run.join();
  EXPECT_EQ(exit_code, 0) << dom;
  EXPECT_NE(dom.find("hello from origin"), std::string::npos) << dom;
  const auto seen = web_service.requests(1);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front().target, "/page");
  EXPECT_EQ(seen.front().header("system_proxy_host"), "steamcommunity.com");
}

}  // namespace
}  // namespace vesk::web_server
