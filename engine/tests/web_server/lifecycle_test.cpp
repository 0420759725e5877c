#include <gtest/gtest.h>
#include <openssl/pem.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <condition_variable>
#include <future>
#include <stdexcept>

#include "core/settings.h"
#include "test_upstream.h"
#include "web_server/web_service_run.h"
#include "web_service_harness.h"

namespace vesk::web_server::testing {
namespace {

WebServiceInputs inputs_with(const std::string &cert, const std::string &key) {
  return {.config = {},
          .server_cert_path = cert,
          .server_key_path = key,
          .mitm_port_path = "/nonexistent",
          .scripts = {}};
}

WebServiceInputs test_inputs() {
  const auto &pki = TestPki::get();
  return inputs_with(pki.certificates.leaf_cert.string(), pki.certificates.leaf_key.string());
}

// The leaf key re-encoded as a traditional (PKCS 1) RSA key block.
std::string pkcs1_key_text() {
  const auto path = TestPki::get().certificates.leaf_key.string();
  FILE *file = std::fopen(path.c_str(), "r");
  EVP_PKEY *key = PEM_read_PrivateKey(file, nullptr, nullptr, nullptr);
  std::fclose(file);
  BIO *out = BIO_new(BIO_s_mem());
  PEM_write_bio_PrivateKey_traditional(out, key, nullptr, nullptr, 0, nullptr, nullptr);
  char *data = nullptr;
  const long length = BIO_get_mem_data(out, &data);
  std::string text(data, length);
  BIO_free(out);
  EVP_PKEY_free(key);
  return text;
}

TEST(WebServiceLifecycleTest, StartsOnTwoFreePortsAndStopsGracefully) {
  RunningWebService service({});
  EXPECT_NE(service.http_port(), service.https_port());
  const std::string host = core::settings().local_service_host;
  const auto over_tls = service.https(host, "/", true);
  EXPECT_EQ(over_tls.status, 200) << over_tls.error;
  const auto plain = service.http(host, "/");
  EXPECT_EQ(plain.status, 200) << plain.error;

  const auto result = service.stop_and_wait();
  EXPECT_TRUE(result.ok());
  const auto stop_event = service.events().next();
  ASSERT_TRUE(stop_event.has_value());
  EXPECT_EQ(stop_event->message, "Server stop");
  EXPECT_NE(service.http(host, "/").exit_code, 0) << "the port still answers after the stop";

  // A stop after the end only posts its event.
  service.service().stop_server();
  EXPECT_EQ(service.events().next()->message, "Server stop");
}

TEST(WebServiceLifecycleTest, StopBeforeAnyStartSaysSoAndPostsTheEvent) {
  auto &events = EventCapture::install();
  events.clear();
  VESKWebService service;
  ::testing::internal::CaptureStdout();
  service.stop_server();
  const std::string console = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(console.find("inner is none\n"), std::string::npos) << console;
  const auto event = events.next();
  ASSERT_TRUE(event.has_value());
  EXPECT_EQ(event->kind, 1);
  EXPECT_EQ(event->message, "Server stop");
}

TEST(WebServiceLifecycleTest, AGracefulStopLetsTheRunningRequestFinish) {
  std::promise<void> arrived;
  std::promise<void> release;
  auto released = release.get_future().share();
  const auto &pki = TestPki::get();
  TestUpstream slow(
      [&](const ReceivedRequest &) {
        arrived.set_value();
        released.wait();
        return raw_response(200, {}, "finished");
      },
      TestUpstream::Tls{pki.certificates.leaf_cert, pki.certificates.leaf_key});
  RunningWebService service(
      {{"https://localhost:" + std::to_string(slow.port()) + "/", "store.test", 443}});

  auto answer =
      std::async(std::launch::async, [&] { return service.https("store.test", "/", true); });
  arrived.get_future().wait();
  service.service().stop_server();
  release.set_value();
  EXPECT_EQ(answer.get().body, "finished");
  EXPECT_TRUE(service.stop_and_wait().ok());
}

struct BusyPortCase {
  const char *name;
  bool https_busy;
};

void PrintTo(const BusyPortCase &c, std::ostream *os) {
  *os << c.name;
}

class BusyPortTest : public ::testing::TestWithParam<BusyPortCase> {};

TEST_P(BusyPortTest, ABindFailureNamesThePortAndFails) {
  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor holder(
      io, {boost::asio::ip::make_address(core::settings().listen_address), 0});
  const uint16_t busy = holder.local_endpoint().port();
  auto &events = EventCapture::install();
  events.clear();
  StopHandle stop_handle;
  const ListenPorts ports = GetParam().https_busy ? ListenPorts{busy, 0} : ListenPorts{0, busy};
  const auto result = run_web_service(test_inputs(), ports, {}, stop_handle);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "Error");
  const auto event = events.next();
  ASSERT_TRUE(event.has_value());
  const std::string prefix = "Server error: " + std::to_string(busy) + ",";
  EXPECT_TRUE(event->message.starts_with(prefix) && event->message.size() > prefix.size())
      << event->message;
}

INSTANTIATE_TEST_SUITE_P(Ports, BusyPortTest,
                         ::testing::Values(BusyPortCase{"Https", true},
                                           BusyPortCase{"Http", false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(WebServiceLifecycleTest, RejectedKeysAreReportedAndFailTheCall) {
  test::TempDir directory;
  const auto &pki = TestPki::get();
  const auto pkcs1 = directory.write("rsa.pem", pkcs1_key_text());
  const std::string cert = pki.certificates.leaf_cert.string();
  struct Case {
    std::string cert;
    std::string key;
    std::string expected_prefix;
  } cases[] = {
      {cert, pkcs1, "Server error: Could not locate PKCS 8 private keys in " + pkcs1},
      // The CA certificate does not belong to the leaf's key.
      {pki.certificates.root_cert.string(), pki.certificates.leaf_key.string(),
       "Server error: Error: "},
  };
  auto &events = EventCapture::install();
  for (const auto &c : cases) {
    events.clear();
    StopHandle stop_handle;
    const auto result = run_web_service(inputs_with(c.cert, c.key), {}, {}, stop_handle);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "Error");
    const auto event = events.next();
    ASSERT_TRUE(event.has_value());
    EXPECT_TRUE(event->message.starts_with(c.expected_prefix)) << event->message;
  }
}

TEST(WebServiceLifecycleTest, MissingFilesAreUnexpectedFailures) {
  const auto &pki = TestPki::get();
  StopHandle stop_handle;
  EXPECT_THROW(
      run_web_service(inputs_with("/nonexistent/cert.pem", pki.certificates.leaf_key.string()), {},
                      {}, stop_handle),
      std::runtime_error);
  auto inputs = test_inputs();
  inputs.scripts = {ScriptEntity{"/nonexistent/script.js"}};
  EXPECT_THROW(run_web_service(std::move(inputs), {}, {}, stop_handle), std::runtime_error);
}

}  // namespace
}  // namespace vesk::web_server::testing
