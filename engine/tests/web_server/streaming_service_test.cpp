// Answers stream to the browser as they arrive, unless a page is rewritten;
// a page too large to rewrite passes unchanged. Nothing an upstream sends
// makes the service hold a whole answer that it does not rewrite.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "core/settings.h"
#include "gzip_text.h"
#include "misbehaving_peer.h"
#include "test_upstream.h"
#include "web_service_harness.h"

namespace vesk::web_server::testing {
namespace {

using test::gzip;
using test::MisbehavingPeer;
using test::Misbehaviour;

// What a plain-HTTP client got: the answer's first line and how many bytes
// in all, reading until `wanted` bytes came or the server closed.
struct Download {
  std::string status_line;
  std::size_t bytes = 0;
};

Download exchange(uint16_t port, const std::string &request, std::size_t wanted) {
  Download result;
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const timeval safety{30, 0};  // only against a hang of the test itself
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &safety, sizeof safety);
  if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) return result;
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string head;
  char buffer[65536];
  while (result.bytes < wanted) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    if (head.size() < 256) head.append(buffer, static_cast<std::size_t>(std::min<ssize_t>(n, 256)));
    result.bytes += static_cast<std::size_t>(n);
  }
  ::close(fd);
  result.status_line = head.substr(0, head.find("\r\n"));
  return result;
}

Download download(uint16_t port, const std::string &host, std::size_t wanted) {
  return exchange(port, "GET /download HTTP/1.1\r\nHost: " + host + "\r\n\r\n", wanted);
}

// An upstream whose answer never ends: the browser gets it as it comes, far
// beyond any size the service could hold, and the next request is served.
TEST(StreamingTest, AnEndlessAnswerStreamsToTheBrowser) {
  MisbehavingPeer endless({Misbehaviour::endless_answer,
                           {},
                           {},
                           "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                           "Transfer-Encoding: chunked\r\n\r\n"});
  TestUpstream good([](const ReceivedRequest &) { return raw_response(200, {}, "fine"); });
  WebServiceOptions options;
  options.page_rewrite_limit = 1024 * 1024;
  RunningWebService service(
      {{"http://127.0.0.1:" + std::to_string(endless.port()) + "/", "store.test", 443},
       {"http://127.0.0.1:" + std::to_string(good.port()) + "/", "other.test", 443}},
      {}, "/nonexistent/mitm-port", options);

  constexpr std::size_t kWanted = 64 * 1024 * 1024;
  const Download got = download(service.http_port(), "store.test", kWanted);
  EXPECT_EQ(got.status_line, "HTTP/1.1 200 OK");
  EXPECT_GE(got.bytes, kWanted);
  const auto next = service.http("other.test", "/");
  EXPECT_EQ(next.status, 200) << next.error;
  EXPECT_EQ(next.body, "fine");
}

// A request body whose chunked framing is broken is the browser's fault: a
// 400, not an upstream failure, and the next request is served.
TEST(StreamingTest, AnInvalidChunkedRequestBodyIsA400) {
  TestUpstream upstream([](const ReceivedRequest &) { return raw_response(200, {}, "fine"); });
  RunningWebService service(
      {{"http://127.0.0.1:" + std::to_string(upstream.port()) + "/", "store.test", 443}}, {},
      "/nonexistent/mitm-port");
  const Download got = exchange(service.http_port(),
                                "POST /form HTTP/1.1\r\nHost: store.test\r\n"
                                "Transfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n0\r\n\r\n",
                                64);
  EXPECT_EQ(got.status_line, "HTTP/1.1 400 Bad Request");
  const auto next = service.http("store.test", "/");
  EXPECT_EQ(next.status, 200) << next.error;
}

// Gzip-encoded HTML with status 200 and a selected script, but larger than
// the rewrite limit, compressed or once decompressed: sent as it came, with
// its encoding, and its length still reported once it was relayed.
struct OversizedPageCase {
  std::string name;
  std::string compressed;
};

class OversizedPage : public ::testing::TestWithParam<OversizedPageCase> {};

TEST_P(OversizedPage, PassesUnchanged) {
  const std::string &sent = GetParam().compressed;
  TestUpstream upstream(
      [&](const ReceivedRequest &) {
        return raw_response(200, {{"Content-Type", "text/html"}, {"Content-Encoding", "gzip"}},
                            sent);
      },
      TestUpstream::Tls{TestPki::get().certificates.leaf_cert,
                        TestPki::get().certificates.leaf_key});
  test::TempDir scripts;
  const auto tool = scripts.write("tool.js", "// @match https://store\\.test/\n");
  WebServiceOptions options;
  options.page_rewrite_limit = 64 * 1024;
  RunningWebService service(
      {{"https://localhost:" + std::to_string(upstream.port()) + "/", "store.test", 443}},
      {ScriptEntity{tool}}, "/nonexistent/mitm-port", options);

  for (const bool http2 : {false, true}) {
    SCOPED_TRACE(http2 ? "HTTP/2" : "HTTP/1.1");
    const auto answer = service.https("store.test", "/page", http2);
    ASSERT_EQ(answer.exit_code, 0) << answer.error;
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.header("content-encoding"), "gzip");
    EXPECT_TRUE(answer.body == sent) << "the page was changed";
    const auto event = service.events().next();
    ASSERT_TRUE(event.has_value());
    EXPECT_EQ(event->message, "Response bytes:" + std::to_string(sent.size()));
  }
}

std::string bomb() {
  return gzip("<html><body>" + std::string(8 * 1024 * 1024, ' ') + "</body></html>");
}

std::string incompressible() {
  std::string text(200 * 1024, '\0');
  std::uint32_t state = 12345;
  for (char &c : text) {
    state = state * 1103515245 + 12345;
    c = static_cast<char>(state >> 24);
  }
  return gzip("<html><body>" + text + "</body></html>");
}

INSTANTIATE_TEST_SUITE_P(Table, OversizedPage,
                         ::testing::Values(OversizedPageCase{"gzip_bomb", bomb()},
                                           OversizedPageCase{"large_compressed", incompressible()}),
                         [](const auto &info) { return info.param.name; });

}  // namespace
}  // namespace vesk::web_server::testing
