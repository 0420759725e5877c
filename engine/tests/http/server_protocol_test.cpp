// Real clients (curl, nghttp, openssl) against the server on both ports.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <fstream>
#include <sstream>

#include "echo_handler.h"
#include "platform/transport/tls_stream.h"
#include "process.h"
#include "temp_dir.h"
#include "test_server.h"

namespace vesk::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

struct ProtocolCase {
  std::string name;
  bool tls;
  std::string curl_flag;
  std::string expected_version;  // as curl's %{http_version} prints it
  std::string handler_version;   // as the handler sees it
};

class ServerProtocol : public ::testing::TestWithParam<ProtocolCase> {};

TEST_P(ServerProtocol, AnswersWithRepeatedFieldsKept) {
  const ProtocolCase &c = GetParam();
  TestServer server(echo_handler());
  const ProcessResult result = run_process(server.curl(
      {c.curl_flag, "-i", "-H", "X-Dup: one", "-H", "X-Other: middle", "-H", "X-Dup: two", "-w",
       "\nprotocol=%{http_version}\n", server.url(c.tls, "/some/path?x=1&y=2")}));
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const std::string &out = result.out;
  EXPECT_THAT(out, HasSubstr("protocol=" + c.expected_version + "\n"));
  EXPECT_THAT(out, HasSubstr("version=" + c.handler_version + "\n"));
  EXPECT_THAT(out, HasSubstr("scheme=" + std::string(c.tls ? "https" : "http") + "\n"));
  EXPECT_THAT(out, HasSubstr("path=/some/path\nquery=x=1&y=2\n"));
  EXPECT_THAT(out, HasSubstr("x-dup=one\nx-other=middle\nx-dup=two\n"));
  std::string lower = out;
  for (char &ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  EXPECT_THAT(lower,
              HasSubstr("set-cookie: first=1\r\nx-between: cookies\r\nset-cookie: second=2\r\n"));
  EXPECT_THAT(lower, Not(HasSubstr("transfer-encoding")));
  if (c.expected_version == "2") {
    EXPECT_THAT(lower, Not(HasSubstr("upgrade")));
  }
  EXPECT_THAT(lower, Not(HasSubstr("keep-alive")));
}

INSTANTIATE_TEST_SUITE_P(
    Clients, ServerProtocol,
    ::testing::Values(ProtocolCase{"h1_over_tls", true, "--http1.1", "1.1", "HTTP/1.1"},
                      ProtocolCase{"h2_over_tls", true, "--http2", "2", "HTTP/2.0"},
                      ProtocolCase{"h1_plain", false, "--http1.1", "1.1", "HTTP/1.1"},
                      // An h2c upgrade offer on the plain port stays HTTP/1.1.
                      ProtocolCase{"h2c_offer_plain", false, "--http2", "1.1", "HTTP/1.1"}),
    [](const auto &info) { return info.param.name; });

TEST_P(ServerProtocol, SendsALargeAnswerWhole) {
  const ProtocolCase &c = GetParam();
  TestServer server(echo_handler());
  const ProcessResult result = run_process(server.curl({c.curl_flag, server.url(c.tls, "/big")}));
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_TRUE(result.out == big_answer_body()) << "received " << result.out.size() << " bytes";
}

// More keep-alive TLS connections on one worker than keep their record
// buffers between requests: the ones that let theirs go serve the next
// request whole all the same.
TEST(ServerProtocol, ConnectionsPastTheWarmOnesServeTheirNextRequests) {
  constexpr std::size_t kConnections = transport::TlsStream::kWarmConnections + 8;
  const std::string body(3 * transport::TlsStream::kRecordData, 'w');
  http::ServerOptions options = quick_server_options();
  options.worker_threads = 1;
  // Slow enough that every connection is open at once.
  TestServer server(
      [&body](http::Request &) -> boost::asio::awaitable<http::Response> {
        boost::asio::steady_timer pause(co_await boost::asio::this_coro::executor,
                                        std::chrono::milliseconds(300));
        co_await pause.async_wait(boost::asio::use_awaitable);
        co_return http::Response::text(200, body);
      },
      options);
  std::vector<std::string> arguments = {"--http1.1",
                                        "--parallel",
                                        "--parallel-immediate",
                                        "--parallel-max",
                                        std::to_string(kConnections),
                                        "-w",
                                        "%{http_code} %{size_download} %{num_connects}\n"};
  for (std::size_t i = 0; i < 2 * kConnections; ++i) {
    arguments.insert(arguments.end(),
                     {server.url(true, "/" + std::to_string(i)), "-o", "/dev/null"});
  }
  const ProcessResult result = run_process(server.curl(arguments));
  ASSERT_EQ(result.exit_code, 0) << result.err;
  std::istringstream lines(result.out);
  std::size_t answers = 0;
  std::size_t connects = 0;
  for (std::string status, size, connected; lines >> status >> size >> connected; ++answers) {
    EXPECT_EQ(status + " " + size, "200 " + std::to_string(body.size()));
    connects += std::stoul(connected);
  }
  EXPECT_EQ(answers, 2 * kConnections);
  EXPECT_GT(connects, transport::TlsStream::kWarmConnections);
  EXPECT_LT(connects, answers) << "the second requests went on connections already open";
}

TEST(ServerProtocol, Http2AuthorityReachesTheHandler) {
  TestServer server(echo_handler());
  const ProcessResult result = run_process(server.curl({"--http2", server.url(true, "/a?")}));
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_THAT(result.out, HasSubstr("authority=127.0.0.1:" + std::to_string(server.tls_port())));
  EXPECT_THAT(result.out, HasSubstr("query=\n"));
}

TEST(ServerProtocol, AbsoluteFormTargetGivesAuthorityPathAndQuery) {
  TestServer server(echo_handler());
  const ProcessResult result = run_process(server.curl(
      {"--http1.1", "--request-target", "http://example.test:8080/p/q?z", server.url(false, "/")}));
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_THAT(result.out, HasSubstr("authority=example.test:8080\npath=/p/q\nquery=z\n"));
}

TEST(ServerProtocol, NghttpSpeaksHttp2WithRepeatedFields) {
  TestServer server(echo_handler());
  const ProcessResult result =
      run_process({"nghttp", "-H", "x-dup: one", "-H", "x-dup: two", server.url(true, "/n?k")});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_THAT(result.out, HasSubstr("version=HTTP/2.0\n"));
  EXPECT_THAT(result.out, HasSubstr("x-dup=one\nx-dup=two\n"));
}

struct AlpnCase {
  std::string offered;
  std::string expected;
};

class ServerAlpn : public ::testing::TestWithParam<AlpnCase> {};

TEST_P(ServerAlpn, PrefersH2AndStaysSilentWithoutOverlap) {
  TestServer server(echo_handler());
  const ProcessResult result = run_process(
      {"openssl", "s_client", "-connect", "127.0.0.1:" + std::to_string(server.tls_port()), "-alpn",
       GetParam().offered, "-CAfile", server.certificates().root_cert.string()});
  EXPECT_THAT(result.out, HasSubstr(GetParam().expected)) << result.err;
}

INSTANTIATE_TEST_SUITE_P(Offers, ServerAlpn,
                         ::testing::Values(AlpnCase{"http/1.1,h2", "ALPN protocol: h2"},
                                           AlpnCase{"h2,http/1.1", "ALPN protocol: h2"},
                                           AlpnCase{"http/1.1", "ALPN protocol: http/1.1"},
                                           AlpnCase{"spdy/3", "No ALPN negotiated"}));

struct UploadCase {
  std::string name;
  std::vector<std::string> client;  // the command before the URL; "@FILE" is the body file
  bool tls;
};

class ServerUpload : public ::testing::TestWithParam<UploadCase> {};

TEST_P(ServerUpload, LargeBodyArrivesIntactInPieces) {
  TempDir directory;
  const auto file = directory.path() / "body.bin";
  std::string body(6 * 1024 * 1024 + 123, '\0');
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>((i * 7919) >> 5);
  std::ofstream(file, std::ios::binary) << body;

  TestServer server(echo_handler());
  std::vector<std::string> argv;
  for (const std::string &part : GetParam().client) {
    argv.push_back(part == "@FILE" ? "@" + file.string() : part == "FILE" ? file.string() : part);
  }
  if (argv.front() == "curl") {
    argv.erase(argv.begin());
    argv = server.curl(argv);
  }
  argv.push_back(server.url(GetParam().tls, "/upload"));
  const ProcessResult result = run_process(argv);
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_THAT(result.out,
              HasSubstr("body=complete\nbody_size=" + std::to_string(body.size()) + "\n"));
  EXPECT_THAT(result.out, HasSubstr("body_checksum=" + std::to_string(checksum(body)) + "\n"));
  EXPECT_THAT(result.out, ::testing::Not(HasSubstr("body_chunks=1\n")));
}

INSTANTIATE_TEST_SUITE_P(
    Clients, ServerUpload,
    ::testing::Values(UploadCase{"h1_chunked",
                                 {"curl", "--http1.1", "-H", "Transfer-Encoding: chunked",
                                  "--data-binary", "@FILE"},
                                 false},
                      UploadCase{
                          "h1_length_tls", {"curl", "--http1.1", "--data-binary", "@FILE"}, true},
                      UploadCase{"h2_curl", {"curl", "--http2", "--data-binary", "@FILE"}, true},
                      UploadCase{"h2_nghttp", {"nghttp", "-d", "FILE"}, true}),
    [](const auto &info) { return info.param.name; });

}  // namespace
}  // namespace vesk::test
