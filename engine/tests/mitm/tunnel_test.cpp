// CONNECT tunnels to hosts that are not proxied: the proxy relays their bytes
// to the origin unread, so clients see the origin's own certificate and speak
// whatever the origin speaks. Judged by openssl s_client, curl and a
// WebSocket client on loopback.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <fstream>
#include <iterator>
#include <memory>

#include "forwarding_handler.h"
#include "h2_test_origin.h"
#include "proxy_client.h"
#include "proxy_test_environment.h"
#include "running_proxy.h"
#include "test_origin.h"

namespace vesk::mitm {
namespace {

namespace asio = boost::asio;
namespace ssl = boost::asio::ssl;
namespace websocket = boost::beast::websocket;
using testing::TestOrigin;

constexpr const char *kProxiedHost = "steamcommunity.com";

std::shared_ptr<ProxyHandler> forwarding_to(const TestOrigin &web_service) {
  return std::make_shared<testing::ForwardingHandler>(
      web_server::ForwardHandler("127.0.0.1:" + std::to_string(web_service.port()),
                                 {{"https://steamcommunity.com/", kProxiedHost, 443}}));
}

// Waits (at most 20 s) for the peer to close `socket`; true when it did.
bool closed_by_peer(asio::ip::tcp::socket &socket) {
  const timeval timeout{20, 0};
  ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  char byte = 0;
  return ::recv(socket.native_handle(), &byte, 1, 0) == 0;
}

// The issuer of the server certificate that s_client printed.
std::string issuer_shown(const std::string &output) {
  const auto start = output.find("\n   i:");
  if (start == std::string::npos) return "";
  return output.substr(start + 1, output.find('\n', start + 1) - start - 1);
}

// One plain request through an open tunnel, read up to the answer's body.
std::string request_through(asio::ip::tcp::socket &tunnel, const std::string &authority) {
  asio::write(tunnel, asio::buffer("GET /x HTTP/1.1\r\nHost: " + authority + "\r\n\r\n"));
  const timeval timeout{20, 0};
  ::setsockopt(tunnel.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  std::string received;
  char buffer[4096];
  while (received.find("hello from origin") == std::string::npos) {
    const auto n = ::recv(tunnel.native_handle(), buffer, sizeof buffer, 0);
    if (n <= 0) break;
    received.append(buffer, static_cast<std::size_t>(n));
  }
  return received;
}

// The product's proxy (steamcommunity.com is proxied to `web_service_`) in
// front of origins it does not decrypt: `tls_origin_` (HTTP/1.1, WebSocket),
// `h2_origin_` (HTTP/2) and `plain_origin_`, all with the test CA's
// certificate for localhost.
class TunnelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto &files = testing::proxy_test_files();
    tls_origin_ = std::make_unique<TestOrigin>(files.origin_certificate, files.origin_key);
    h2_origin_ = std::make_unique<testing::H2TestOrigin>();
    proxy_ = std::make_unique<testing::RunningProxy>(forwarding_to(web_service_), 2,
                                                     std::chrono::seconds(20));
  }

  void TearDown() override {
    const auto error = proxy_->stop();
    EXPECT_FALSE(error.has_value()) << *error;
  }

  // curl through the proxy, trusting the origins' test CA only.
  testing::CurlResult curl(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), {"-x", proxy_->url(), "--cacert",
                                         testing::proxy_test_files().origin_ca_certificate});
    return testing::run_curl(arguments);
  }

  std::string tls_authority() const { return "localhost:" + std::to_string(tls_origin_->port()); }

  TestOrigin web_service_;
  TestOrigin plain_origin_;
  std::unique_ptr<TestOrigin> tls_origin_;
  std::unique_ptr<testing::H2TestOrigin> h2_origin_;
  std::unique_ptr<testing::RunningProxy> proxy_;
};

TEST_F(TunnelTest, ShowsTheOriginsOwnCertificateExceptForProxiedHosts) {
  const auto &files = testing::proxy_test_files();
  struct Case {
    std::string authority;
    std::string name;    // SNI and the name checked
    std::string ca;      // the one root s_client trusts
    std::string issuer;  // expected issuer of the certificate shown
    TestOrigin *reached;
    std::string proxy_host;  // expected system_proxy_host there, "" for none
  };
  const Case cases[] = {
      {tls_authority(), "localhost", files.origin_ca_certificate, "CN = Velkor Test Root",
       tls_origin_.get(), ""},
      {"steamcommunity.com:443", kProxiedHost, files.proxy_ca_certificate,
       "CN = VESK Booster Certificate", &web_service_, kProxiedHost},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.authority);
    const auto output =
        testing::run_command(
            "printf 'GET /shown HTTP/1.1\\r\\nHost: " + c.name +
            "\\r\\nConnection: close\\r\\n\\r\\n' | timeout 30 openssl s_client -ign_eof -proxy " +
            "127.0.0.1:" + std::to_string(proxy_->port()) + " -connect " + c.authority +
            " -servername " + c.name + " -verify_hostname " + c.name + " -CAfile " + c.ca +
            " -verify_return_error")
            .second;
    EXPECT_NE(issuer_shown(output).find(c.issuer), std::string::npos) << output;
    EXPECT_NE(output.find("Verify return code: 0 (ok)"), std::string::npos) << output;
    EXPECT_NE(output.find("hello from origin"), std::string::npos) << output;
    const auto seen = c.reached->requests(1);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().target, "/shown");
    EXPECT_EQ(seen.back().header("system_proxy_host"), c.proxy_host);
  }
}

TEST_F(TunnelTest, CarriesHttp1AndHttp2AsTheOriginChooses) {
  {
    SCOPED_TRACE("HTTP/1.1 origin");
    const auto answer = curl({"--http2", "https://" + tls_authority() + "/hello?x=1"});
    ASSERT_EQ(answer.exit_code, 0) << answer.output;
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.http_version, "1.1");
    EXPECT_NE(answer.output.find("hello from origin"), std::string::npos) << answer.output;
    const auto seen = tls_origin_->requests(1);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().header("Host"), tls_authority());
  }
  {
    SCOPED_TRACE("HTTP/2 origin");
    const auto answer = curl({"--http2", "https://" + h2_origin_->authority() + "/hello"});
    ASSERT_EQ(answer.exit_code, 0) << answer.output;
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.http_version, "2");
    EXPECT_NE(answer.output.find("version=HTTP/2.0"), std::string::npos) << answer.output;
  }
  EXPECT_TRUE(web_service_.requests(0).empty()) << "nothing went to the web service";
}

TEST_F(TunnelTest, StreamsLargeBodiesBothWaysUnchanged) {
  const auto upload = testing::proxy_test_files().directory / "tunnel-upload.bin";
  std::string payload(3 * 1024 * 1024, '\0');
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i * 31 % 251);
  std::ofstream(upload, std::ios::binary) << payload;
  const auto echoed = curl({"--http1.1", "--data-binary", "@" + upload.string(),
                            "https://" + tls_authority() + "/echo"});
  ASSERT_EQ(echoed.status, 200) << echoed.output.substr(0, 500);
  ASSERT_GE(echoed.output.size(), payload.size());
  EXPECT_TRUE(
      echoed.output.compare(echoed.output.size() - payload.size(), payload.size(), payload) == 0);

  const auto download = testing::proxy_test_files().directory / "tunnel-download.bin";
  const auto answer = curl(
      {"--http2", "-o", download.string(), "https://" + h2_origin_->authority() + "/huge?mib=9"});
  ASSERT_EQ(answer.exit_code, 0) << answer.output;
  std::ifstream in(download, std::ios::binary);
  const std::string body{std::istreambuf_iterator<char>(in), {}};
  ASSERT_EQ(body.size(), 9u << 20);
  std::size_t wrong = 0;
  for (std::size_t i = 0; i < body.size(); ++i) wrong += body[i] != testing::huge_answer_byte(i);
  EXPECT_EQ(wrong, 0u);
}

TEST_F(TunnelTest, CarriesASecureWebSocketToTheOrigin) {
  asio::io_context io;
  ssl::context context(ssl::context::tls_client);
  context.load_verify_file(testing::proxy_test_files().origin_ca_certificate);
  context.set_verify_mode(ssl::verify_peer);
  websocket::stream<ssl::stream<asio::ip::tcp::socket>> ws(
      testing::open_tunnel(io, proxy_->port(), tls_authority()), context);
  SSL_set_tlsext_host_name(ws.next_layer().native_handle(), "localhost");
  SSL_set1_host(ws.next_layer().native_handle(), "localhost");
  ws.next_layer().handshake(ssl::stream_base::client);
  ws.handshake(tls_authority(), "/ws");
  for (const bool text : {true, false}) {
    const std::string message = text ? "hello over wss" : std::string("\x00\x01\x02", 3);
    ws.text(text);
    ws.write(asio::buffer(message));
    boost::beast::flat_buffer buffer;
    ws.read(buffer);
    EXPECT_EQ(boost::beast::buffers_to_string(buffer.data()), message);
    EXPECT_EQ(ws.got_text(), text);
  }
  ws.close(websocket::close_code::normal);
  EXPECT_EQ(tls_origin_->requests(1).back().target, "/ws");
}

TEST(TunnelDeadlines, ASilentTunnelClosesAfterTheTunnelIdleTimeout) {
  TestOrigin web_service;
  TestOrigin origin;
  ProxyOptions options;
  options.threads = 1;
  options.deadlines.tunnel_idle = std::chrono::milliseconds(300);
  testing::RunningProxy proxy(forwarding_to(web_service), options);
  asio::io_context io;
  const std::string authority = "127.0.0.1:" + std::to_string(origin.port());
  auto tunnel = testing::open_tunnel(io, proxy.port(), authority);
  EXPECT_NE(request_through(tunnel, authority).find("hello from origin"), std::string::npos);
  EXPECT_TRUE(closed_by_peer(tunnel));
}

TEST(TunnelDeadlines, AStopClosesAQuietTunnelWithoutWaitingForTheDrainTime) {
  TestOrigin web_service;
  TestOrigin origin;
  ProxyOptions options;
  options.threads = 1;
  options.deadlines.graceful_stop = std::chrono::seconds(60);
  testing::RunningProxy proxy(forwarding_to(web_service), options);
  asio::io_context io;
  const std::string authority = "127.0.0.1:" + std::to_string(origin.port());
  auto tunnel = testing::open_tunnel(io, proxy.port(), authority);
  EXPECT_NE(request_through(tunnel, authority).find("hello from origin"), std::string::npos);
  proxy.request_stop();
  EXPECT_TRUE(closed_by_peer(tunnel));
  EXPECT_FALSE(proxy.stop().has_value());
}

}  // namespace
}  // namespace vesk::mitm
