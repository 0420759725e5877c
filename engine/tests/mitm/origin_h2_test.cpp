// The proxy's client toward origins over HTTP/2: through the real proxy on
// loopback, with curl as the browser, against our own server framework as
// an origin that chooses h2 by ALPN.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <thread>

#include "echo_handler.h"
#include "h2_test_origin.h"
#include "platform/mitm/proxy_server.h"
#include "platform/transport/h2_request_head.h"
#include "proxy_client.h"
#include "proxy_test_environment.h"
#include "running_proxy.h"
#include "test_origin.h"

namespace vesk::mitm {
namespace {

namespace asio = boost::asio;
using testing::H2TestOrigin;

std::string read_text(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Intercepts every tunnel and sends each request on as it came.
class PassThrough final : public ProxyHandler {
 public:
  bool should_intercept(std::string_view) const override { return true; }
  ProxiedRequest handle_request(ProxiedRequest request) const override { return request; }
  WebSocketMessage handle_message(WebSocketMessage message) const override { return message; }
};

std::size_t count(const std::string &text, const std::string &part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A proxy with one worker (so one origin client) on a free loopback port,
// and an HTTP/2 origin.
class OriginH2Test : public ::testing::Test {
 protected:
  void SetUp() override {
    origin_ = std::make_unique<H2TestOrigin>();
    ProxyOptions options;
    options.threads = 1;
    options.deadlines.graceful_stop = std::chrono::seconds(5);
    proxy_ = std::make_unique<testing::RunningProxy>(std::make_shared<PassThrough>(), options);
  }

  void TearDown() override {
    const auto error = proxy_->stop();
    EXPECT_FALSE(error.has_value()) << *error;
  }

  testing::CurlResult curl(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), {"-x", proxy_->url(), "--cacert",
                                         testing::proxy_test_files().proxy_ca_certificate});
    return testing::run_curl(arguments);
  }

  std::string url(const std::string &path) const {
    return "https://" + origin_->authority() + path;
  }

  std::unique_ptr<H2TestOrigin> origin_;
  std::unique_ptr<testing::RunningProxy> proxy_;
};

TEST(H2RequestHead, SendsPseudoHeadersAndOnlyEndToEndFieldsInLowerCase) {
  transport::OriginRequest request;
  request.method = "POST";
  request.url = "https://example.com:8443/a?b=1";
  request.headers = {{"Host", "example.com:8443"},
                     {"Connection", "keep-alive, X-Hop"},
                     {"X-Hop", "1"},
                     {"Keep-Alive", "5"},
                     {"Proxy-Connection", "close"},
                     {"Transfer-Encoding", "chunked"},
                     {"Upgrade", "h2c"},
                     {"TE", "trailers"},
                     {"Content-Type", "text/plain"},
                     {"X-MiXeD", "kept"}};
  const auto head = transport::h2_request_head(request, *transport::parse_origin_url(request.url));
  const std::vector<std::pair<std::string, std::string>> expected = {
      {":method", "POST"}, {":scheme", "https"},           {":authority", "example.com:8443"},
      {":path", "/a?b=1"}, {"content-type", "text/plain"}, {"x-mixed", "kept"},
      {"te", "trailers"}};
  EXPECT_EQ(head, expected);

  request.headers = {{"TE", "gzip"}};
  const auto without_host =
      transport::h2_request_head(request, *transport::parse_origin_url("https://h.test/"));
  ASSERT_EQ(without_host.size(), 4u);
  EXPECT_EQ(without_host[2].second, "h.test");
  EXPECT_EQ(without_host[3].second, "/");
}

TEST_F(OriginH2Test, SendsRequestsToAnH2OriginOverHttp2) {
  for (const std::string version : {"--http1.1", "--http2"}) {
    SCOPED_TRACE(version);
    const auto answer = curl({version, "-H", "X-Probe: seen", url("/hello?x=1")});
    ASSERT_EQ(answer.exit_code, 0) << answer.output;
    EXPECT_EQ(answer.status, 200);
    EXPECT_NE(answer.output.find("version=HTTP/2.0"), std::string::npos) << answer.output;
    EXPECT_NE(answer.output.find("authority=" + origin_->authority()), std::string::npos);
    EXPECT_NE(answer.output.find("target=/hello?x=1"), std::string::npos);
    EXPECT_NE(answer.output.find("x-probe=seen"), std::string::npos);
    // The origin's repeated fields arrive in order; reason text made up.
    EXPECT_LT(answer.output.find("first=1"), answer.output.find("second=2"));
    if (version == "--http1.1") {
      EXPECT_NE(answer.output.find("\nHTTP/1.1 200 OK\r\n"), std::string::npos) << answer.output;
    }
  }
  std::lock_guard lock(origin_->log().mutex);
  EXPECT_EQ(origin_->log().http2_requests, origin_->log().requests);
  EXPECT_EQ(origin_->log().peers.size(), 1u);
}

TEST_F(OriginH2Test, StreamsARequestBodyUp) {
  std::string payload(700 * 1024, '\0');
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>('a' + i % 23);
  const auto file = testing::proxy_test_files().directory / "h2-upload.bin";
  std::ofstream(file, std::ios::binary) << payload;
  const std::string sum = "body_checksum=" + std::to_string(vesk::test::checksum(payload));
  for (const std::string version : {"--http1.1", "--http2"}) {
    SCOPED_TRACE(version);
    const auto answer = curl({version, "--data-binary", "@" + file.string(), url("/echo")});
    ASSERT_EQ(answer.status, 200) << answer.output;
    EXPECT_NE(answer.output.find("version=HTTP/2.0"), std::string::npos) << answer.output;
    EXPECT_NE(answer.output.find("body=complete"), std::string::npos) << answer.output;
    EXPECT_NE(answer.output.find("body_size=" + std::to_string(payload.size())), std::string::npos)
        << answer.output;
    EXPECT_NE(answer.output.find(sum), std::string::npos) << answer.output;
  }
}

TEST_F(OriginH2Test, MultiplexesConcurrentRequestsOnOneConnection) {
  std::vector<std::string> arguments = {"--http2", "--parallel", "--parallel-max", "20"};
  constexpr int kRequests = 20;
  for (int i = 0; i < kRequests; ++i) arguments.push_back(url("/slow?n=" + std::to_string(i)));
  // Two browser connections as well, each a tunnel of its own.
  auto other = std::async(std::launch::async, [&] { return curl({"--http1.1", url("/slow")}); });
  const auto answer = curl(arguments);
  const auto other_answer = other.get();
  ASSERT_EQ(answer.exit_code, 0) << answer.output;
  EXPECT_EQ(count(answer.output, "slow done"), static_cast<std::size_t>(kRequests))
      << answer.output;
  EXPECT_EQ(other_answer.status, 200) << other_answer.output;
  std::lock_guard lock(origin_->log().mutex);
  EXPECT_EQ(origin_->log().requests, static_cast<std::size_t>(kRequests + 1));
  EXPECT_EQ(origin_->log().peers.size(), 1u);
  EXPECT_GT(origin_->log().most_in_flight.load(), 5);
}

TEST_F(OriginH2Test, PassesALargeAnswerOnIntact) {
  const auto file = testing::proxy_test_files().directory / "h2-huge.bin";
  for (const std::string version : {"--http1.1", "--http2"}) {
    SCOPED_TRACE(version);
    const auto answer = curl({version, "-o", file.string(), url("/huge?mib=9")});
    ASSERT_EQ(answer.exit_code, 0) << answer.output;
    EXPECT_EQ(answer.status, 200);
    const std::string body = read_text(file.string());
    ASSERT_EQ(body.size(), 9u << 20);
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < body.size(); ++i) wrong += body[i] != testing::huge_answer_byte(i);
    EXPECT_EQ(wrong, 0u);
  }
  const auto big = curl({url("/big")});
  EXPECT_EQ(big.status, 200);
  EXPECT_GE(big.output.size(), vesk::test::big_answer_body().size());
}

// The origin goes away (GOAWAY then a cut, or a cut at once) while a slow
// browser is still taking a long answer: the browser sees the answer break
// off instead of waiting forever.
class OriginH2BreakTest : public OriginH2Test,
                          public ::testing::WithParamInterface<std::tuple<std::string, bool>> {};

TEST_P(OriginH2BreakTest, GivesTheBrowserAnErrorWhenTheOriginGoesAwayMidAnswer) {
  const auto &[version, graceful] = GetParam();
  const auto received = testing::proxy_test_files().directory / "h2-break.bin";
  std::filesystem::remove(received);
  const auto started = std::chrono::steady_clock::now();
  auto transfer = std::async(std::launch::async, [&] {
    return curl({version, "--limit-rate", "2M", "-o", received.string(), url("/huge?mib=64")});
  });
  // The origin goes away only once the answer's body is reaching the
  // browser: on a busy machine the head may take longer than any fixed
  // pause, and an origin gone before it is a 502, not a break mid-answer.
  const auto body_arriving = [&] {
    std::error_code error;
    const auto size = std::filesystem::file_size(received, error);
    return !error && size > 0;
  };
  while (!body_arriving() &&
         std::chrono::steady_clock::now() - started < std::chrono::seconds(10)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(body_arriving()) << "no byte of the answer reached the browser within 10 s";
  if (graceful) {
    origin_->stop_gracefully();  // GOAWAY, cut after its 1 s of grace
  } else {
    origin_->stop_now();
  }
  const auto answer = transfer.get();
  EXPECT_NE(answer.exit_code, 0) << answer.output;
  EXPECT_NE(answer.exit_code, 28) << "curl timed out: " << answer.output;
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
}

INSTANTIATE_TEST_SUITE_P(BothBrowserVersions, OriginH2BreakTest,
                         ::testing::Combine(::testing::Values("--http1.1", "--http2"),
                                            ::testing::Bool()));

TEST_F(OriginH2Test, StillSpeaksHttp11ToOriginsThatOfferNothingElse) {
  const auto &files = testing::proxy_test_files();
  testing::TestOrigin http1_origin(files.origin_certificate, files.origin_key);
  const std::string base = "https://localhost:" + std::to_string(http1_origin.port());
  for (const std::string version : {"--http1.1", "--http2"}) {
    SCOPED_TRACE(version);
    const auto answer = curl({version, base + "/hello"});
    ASSERT_EQ(answer.exit_code, 0) << answer.output;
    EXPECT_EQ(answer.status, 200);
    EXPECT_NE(answer.output.find("hello from origin"), std::string::npos) << answer.output;
    const auto echoed = curl({version, "--data-binary", "ping", base + "/echo"});
    EXPECT_EQ(echoed.status, 200);
    EXPECT_NE(echoed.output.find("ping"), std::string::npos) << echoed.output;
  }
  const auto seen = http1_origin.requests(4);
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].header("Host"), "localhost:" + std::to_string(http1_origin.port()));
}

}  // namespace
}  // namespace vesk::mitm
