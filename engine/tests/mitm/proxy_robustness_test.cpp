// The proxy against misbehaving origins and unusual requests: silent origins
// end in a 502, or a cut answer once the answer began, within the
// deadlines, never a hang; a request for the proxy itself is refused rather
// than looped; host names too long for a commonName still get their
// certificate. Each time the next request is served.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>
#include <stdexcept>

#include "misbehaving_peer.h"
#include "proxy_client.h"
#include "proxy_test_environment.h"
#include "running_proxy.h"
#include "test_origin.h"

namespace vesk::mitm {
namespace {

namespace asio = boost::asio;
namespace websocket = boost::beast::websocket;
using namespace std::chrono_literals;
using test::MisbehavingPeer;
using test::Misbehaviour;

// Passes everything on, except that it fails on paths ending in "/throw".
class PassThrough final : public ProxyHandler {
 public:
  bool should_intercept(std::string_view) const override { return true; }
  ProxiedRequest handle_request(ProxiedRequest request) const override {
    if (request.uri.ends_with("/throw")) throw std::runtime_error("handler failure");
    return request;
  }
  WebSocketMessage handle_message(WebSocketMessage message) const override { return message; }
};

class ProxyRobustnessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ProxyOptions options;
    options.threads = 1;
    options.deadlines.upstream_connect = 500ms;
    options.deadlines.upstream_answer_head = 500ms;
    options.deadlines.upstream_body = 500ms;
    options.deadlines.websocket_idle = 600ms;
    options.deadlines.graceful_stop = 5s;
    proxy_ = std::make_unique<testing::RunningProxy>(std::make_shared<PassThrough>(), options);
  }

  testing::CurlResult curl(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), {"-x", proxy_->url(), "--cacert",
                                         testing::proxy_test_files().proxy_ca_certificate});
    return testing::run_curl(arguments);
  }

  void expect_proxy_still_serves() {
    const auto answer = curl({"http://127.0.0.1:" + std::to_string(good_origin_.port()) + "/"});
    EXPECT_EQ(answer.status, 200) << answer.output;
  }

  testing::TestOrigin good_origin_;
  std::unique_ptr<testing::RunningProxy> proxy_;
};

struct SilentOriginCase {
  std::string name;
  Misbehaviour behaviour;
  std::string scheme;        // how the browser asks for the origin
  std::string answer_start;  // for stall_after_answer_start
  int status;                // what the browser gets
  bool cut;                  // the answer began and breaks off
};

TEST_F(ProxyRobustnessTest, SilentOriginsEndInA502OrACutAnswer) {
  const auto &files = testing::proxy_test_files();
  const SilentOriginCase cases[] = {
      {"never answers", Misbehaviour::silent, "http", "", 502, false},
      {"never starts TLS", Misbehaviour::silent, "https", "", 502, false},
      {"never answers over TLS", Misbehaviour::silent_after_tls, "https", "", 502, false},
      {"stalls mid-body", Misbehaviour::stall_after_answer_start, "http",
       "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nfirst", 200, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    MisbehavingPeer::Options peer_options{c.behaviour, {}, {}, c.answer_start};
    if (c.behaviour == Misbehaviour::silent_after_tls) {
      peer_options.certificate = files.origin_certificate;
      peer_options.key = files.origin_key;
    }
    MisbehavingPeer peer(peer_options);
    const std::string url = c.scheme + "://localhost:" + std::to_string(peer.port()) + "/";
    for (const std::string version : {"--http1.1", "--http2"}) {
      if (c.scheme == "http" && version == "--http2") continue;  // proxy requests are HTTP/1.1
      SCOPED_TRACE(version);
      const auto answer = curl({version, url});
      EXPECT_EQ(answer.status, c.status) << answer.output;
      if (c.cut) {
        EXPECT_NE(answer.exit_code, 0) << answer.output;
        EXPECT_NE(answer.output.find("first"), std::string::npos) << answer.output;
      }
      expect_proxy_still_serves();
    }
  }
}

// A request body whose chunked framing is broken is the browser's fault: a
// 400, not a 502, and the proxy goes on.
TEST_F(ProxyRobustnessTest, AnInvalidChunkedRequestBodyIsA400) {
  const std::string authority = "127.0.0.1:" + std::to_string(good_origin_.port());
  const std::string answer =
      testing::exchange_raw(proxy_->port(),
                            "POST http://" + authority + "/form HTTP/1.1\r\nHost: " + authority +
                                "\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n0\r\n\r\n",
                            false);
  EXPECT_EQ(answer.substr(0, answer.find("\r\n")), "HTTP/1.1 400 Bad Request");
  expect_proxy_still_serves();
}

// An origin that accepts a WebSocket and then answers nothing, not even
// pings: the relay closes both sides at the WebSocket idle deadline.
TEST_F(ProxyRobustnessTest, SilentWebSocketOriginIsClosedAfterItsPingsGoUnanswered) {
  MisbehavingPeer peer({Misbehaviour::silent_after_websocket, {}, {}, {}});
  asio::io_context io;
  websocket::stream<asio::ip::tcp::socket> ws(io);
  ws.next_layer().connect({asio::ip::make_address("127.0.0.1"), proxy_->port()});
  const timeval safety{20, 0};  // only against a hang of the test itself
  ::setsockopt(ws.next_layer().native_handle(), SOL_SOCKET, SO_RCVTIMEO, &safety, sizeof safety);
  const std::string authority = "127.0.0.1:" + std::to_string(peer.port());
  ws.handshake(authority, "http://" + authority + "/ws");

  boost::beast::flat_buffer buffer;
  boost::system::error_code error;
  ws.read(buffer, error);
  EXPECT_TRUE(error);
  EXPECT_NE(error, asio::error::would_block) << "the relay stayed open";
  EXPECT_NE(error, asio::error::try_again) << "the relay stayed open";
  expect_proxy_still_serves();
}

// A handler that throws on an HTTP/2 stream: the stream is reset at once
// (the browser does not wait for an answer that never comes), and the
// connection and the proxy go on.
TEST_F(ProxyRobustnessTest, AStreamWhoseHandlerThrowsIsReset) {
  const auto &files = testing::proxy_test_files();
  testing::TestOrigin origin(files.origin_certificate, files.origin_key);
  const std::string base = "https://localhost:" + std::to_string(origin.port());
  const auto failed = curl({"--http2", base + "/throw"});
  EXPECT_NE(failed.exit_code, 0) << failed.output;
  EXPECT_NE(failed.exit_code, 28) << "curl timed out waiting for an answer";
  const auto next = curl({"--http2", base + "/"});
  EXPECT_EQ(next.status, 200) << next.output;
  expect_proxy_still_serves();
}

// An absolute-form request for the proxy's own address would come back to
// the proxy, and again: it is refused with 508.
TEST_F(ProxyRobustnessTest, ARequestForTheProxyItselfIsRefusedWith508) {
  const auto answer = curl({proxy_->url() + "/"});
  EXPECT_EQ(answer.status, 508) << answer.output;
  expect_proxy_still_serves();
}

// Host names longer than the 64 characters a commonName may hold: a valid
// 94-character DNS name, and 300 characters. The browser gets a certificate
// for each, which it accepts for that name.
TEST_F(ProxyRobustnessTest, LongHostNamesGetTheirCertificate) {
  std::string dns_name;
  while (dns_name.size() < 90) dns_name += "label-of-sixteen.";
  dns_name += "test";
  for (const std::string &host : {dns_name, std::string(295, 'h') + ".test"}) {
    SCOPED_TRACE(host.size());
    asio::io_context io;
    asio::ssl::context context(asio::ssl::context::tls_client);
    context.load_verify_file(testing::proxy_test_files().proxy_ca_certificate);
    context.set_verify_mode(asio::ssl::verify_peer);
    asio::ssl::stream<asio::ip::tcp::socket> tls(
        testing::open_tunnel(io, proxy_->port(), host + ":443"), context);
    SSL_set1_host(tls.native_handle(), host.c_str());
    boost::system::error_code error;
    tls.handshake(asio::ssl::stream_base::client, error);
    EXPECT_FALSE(error) << error.message();
  }
  expect_proxy_still_serves();
}

}  // namespace
}  // namespace vesk::mitm
