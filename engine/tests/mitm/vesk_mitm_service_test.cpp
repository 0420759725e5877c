#include "proxy_service/vesk_mitm_service.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/event.h"
#include "event_capture.h"
#include "proxy_client.h"
#include "proxy_test_environment.h"
#include "test_origin.h"

namespace vesk::web_server {
namespace {

namespace fs = std::filesystem;
using mitm::testing::TestOrigin;
using test::EventCapture;

std::string read_text(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class VESKMITMServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    events_.clear();
    port_file_ = files_.directory / ("port-" + std::to_string(++run_number_));
  }

  // Starts a run on its own thread, as the call handler's worker would.
  std::thread start_run() {
    return std::thread([this] {
      service_.run_mitm_server("127.0.0.1:" + std::to_string(web_service_.port()),
                               {{"https://steamcommunity.com/", "steamcommunity.com", 443}},
                               files_.proxy_ca_certificate, files_.proxy_ca_key,
                               port_file_.string());
    });
  }

  // Waits for "Server started:<port>" and returns the port.
  int expect_started() {
    const auto text = events_.next_text(core::event_kind::kMitmProxy);
    const std::string prefix = "Server started:";
    EXPECT_TRUE(text && text->rfind(prefix, 0) == 0) << text.value_or("(no event)");
    return text ? std::atoi(text->c_str() + prefix.size()) : 0;
  }

  // A proxied request through the proxy reaches the stand-in web service.
  void expect_serving(int port) {
    const auto answer =
        mitm::testing::run_curl({"-x", "http://127.0.0.1:" + std::to_string(port), "--cacert",
                                 files_.proxy_ca_certificate, "https://steamcommunity.com/served"});
    EXPECT_EQ(answer.status, 200) << answer.output;
    EXPECT_EQ(web_service_.requests(1).back().header("system_proxy_host"), "steamcommunity.com");
  }

  void stop_and_join(std::thread &run) {
    service_.stop_server();
    EXPECT_EQ(events_.next_text(core::event_kind::kMitmProxy).value_or("(no event)"),
              "Server stop");
    run.join();
  }

  const mitm::testing::ProxyTestFiles &files_ = mitm::testing::proxy_test_files();
  EventCapture &events_ = EventCapture::install();
  static inline int run_number_ = 0;
  fs::path port_file_;
  TestOrigin web_service_;
  VESKMITMService service_;
};

TEST_F(VESKMITMServiceTest, ServesOnARandomPortWrittenToThePortFile) {
  auto run = start_run();
  const int port = expect_started();
  EXPECT_GE(port, 26500);
  EXPECT_LE(port, 65535);
  EXPECT_EQ(read_text(port_file_), std::to_string(port));
  expect_serving(port);

  // One run at a time: a second one fails at once.
  service_.run_mitm_server("127.0.0.1:1", {}, files_.proxy_ca_certificate, files_.proxy_ca_key,
                           (files_.directory / "second-port").string());
  EXPECT_EQ(events_.next_text(core::event_kind::kMitmProxy).value_or("(no event)"),
            "Server error: an intercepting proxy is already running");
  EXPECT_FALSE(fs::exists(files_.directory / "second-port"));

  stop_and_join(run);
  EXPECT_EQ(read_text(port_file_), std::to_string(port));
  EXPECT_FALSE(
      events_.next_text(core::event_kind::kMitmProxy, std::chrono::milliseconds(200)).has_value());
}

TEST_F(VESKMITMServiceTest, DiscardsAStopRequestThatFindsNoRun) {
  service_.stop_server();
  auto run = start_run();
  const int port = expect_started();
  expect_serving(port);
  stop_and_join(run);
}

TEST_F(VESKMITMServiceTest, ReportsUnusableCaFilesAndWritesNoPortFile) {
  const std::string missing = (files_.directory / "missing.pem").string();
  struct Case {
    std::string name;
    std::string certificate;
    std::string key;
    std::string expected_start;
  };
  const Case cases[] = {
      {"no key file", files_.proxy_ca_certificate, missing,
       std::string("Server error: ") + std::strerror(ENOENT)},
      {"no certificate file", missing, files_.proxy_ca_key,
       std::string("Server error: ") + std::strerror(ENOENT)},
      {"a certificate as key", files_.proxy_ca_certificate, files_.proxy_ca_certificate,
       "Server error: "},
      {"a key as certificate", files_.proxy_ca_key, files_.proxy_ca_key, "Server error: "},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    service_.run_mitm_server("127.0.0.1:1", {}, c.certificate, c.key, port_file_.string());
    const auto text = events_.next_text(core::event_kind::kMitmProxy).value_or("(no event)");
    EXPECT_EQ(text.rfind(c.expected_start, 0), 0u) << text;
    EXPECT_GT(text.size(), std::string("Server error: ").size());
    EXPECT_FALSE(fs::exists(port_file_));
  }
}

TEST_F(VESKMITMServiceTest, ReportsAPortFileThatCannotBeWritten) {
  port_file_ = files_.directory / "no-such-dir" / "port";
  service_.run_mitm_server("127.0.0.1:1", {}, files_.proxy_ca_certificate, files_.proxy_ca_key,
                           port_file_.string());
  EXPECT_EQ(events_.next_text(core::event_kind::kMitmProxy).value_or("(no event)"),
            std::string("Server error: ") + std::strerror(ENOENT));
}

}  // namespace
}  // namespace vesk::web_server
