#include "platform/mitm/proxy_server.h"

#include <gtest/gtest.h>
#include <openssl/x509.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "forwarding_handler.h"
#include "platform/mitm/certificate_authority.h"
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

// A proxy on a free loopback port whose forward handler sends
// steamcommunity.com to `web_service_`; `tls_origin_` (localhost, TLS) and
// `plain_origin_` are ordinary sites reached directly (the TLS one through a
// tunnel the proxy does not decrypt).
class ProxyServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto &files = testing::proxy_test_files();
    tls_origin_ = std::make_unique<TestOrigin>(files.origin_certificate, files.origin_key);
    auto handler = std::make_shared<testing::ForwardingHandler>(
        web_server::ForwardHandler("127.0.0.1:" + std::to_string(web_service_.port()),
                                   {{"https://steamcommunity.com/", kProxiedHost, 443}}));
    proxy_ = std::make_unique<testing::RunningProxy>(std::move(handler), options());
  }

  // Two workers; a drain long enough for the tests that stop a busy proxy.
  virtual ProxyOptions options() const {
    ProxyOptions options;
    options.threads = 2;
    options.deadlines.graceful_stop = std::chrono::seconds(20);
    return options;
  }

  void TearDown() override {
    const auto error = proxy_->stop();
    EXPECT_FALSE(error.has_value()) << *error;
  }

  std::string proxy() const { return proxy_->url(); }

  // curl through the proxy, trusting `ca` only (the proxy's root unless
  // told otherwise).
  testing::CurlResult curl(
      std::vector<std::string> arguments,
      std::string ca = testing::proxy_test_files().proxy_ca_certificate) const {
    arguments.insert(arguments.begin(), {"-x", proxy(), "--cacert", ca});
    return testing::run_curl(arguments);
  }

  void expect_proxy_still_serves() {
    const auto answer = curl({"http://127.0.0.1:" + std::to_string(plain_origin_.port()) + "/"});
    EXPECT_EQ(answer.status, 200) << answer.output;
  }

  TestOrigin web_service_;
  TestOrigin plain_origin_;
  std::unique_ptr<TestOrigin> tls_origin_;
  std::unique_ptr<testing::RunningProxy> proxy_;
};

TEST_F(ProxyServerTest, SendsProxiedHostsToTheWebServiceAndOthersToTheirOrigin) {
  const std::string tls_authority = "localhost:" + std::to_string(tls_origin_->port());
  const std::string plain_authority = "127.0.0.1:" + std::to_string(plain_origin_.port());
  const std::string proxy_ca = testing::proxy_test_files().proxy_ca_certificate;
  const std::string origin_ca = testing::proxy_test_files().origin_ca_certificate;
  struct Case {
    std::string url;
    std::vector<std::string> options;
    std::string ca;  // the one root curl trusts
    TestOrigin *origin;
    std::string proxy_host;  // expected system_proxy_host, "" for none
    std::string host;        // expected Host field at the origin
    std::string version;     // HTTP version curl speaks (over TLS: as ALPN chose)
  };
  const Case cases[] = {
      {"https://steamcommunity.com/hello?x=1",
       {"--http1.1"},
       proxy_ca,
       &web_service_,
       kProxiedHost,
       kProxiedHost,
       "1.1"},
      {"https://steamcommunity.com/hello?x=1",
       {"--http2"},
       proxy_ca,
       &web_service_,
       kProxiedHost,
       kProxiedHost,
       "2"},
      {"http://steamcommunity.com/hello?x=1",
       {},
       proxy_ca,
       &web_service_,
       kProxiedHost,
       kProxiedHost,
       "1.1"},
      // Tunnelled: curl shakes hands with the origin itself, which only
      // speaks HTTP/1.1.
      {"https://" + tls_authority + "/hello?x=1",
       {"--http1.1"},
       origin_ca,
       tls_origin_.get(),
       "",
       tls_authority,
       "1.1"},
      {"https://" + tls_authority + "/hello?x=1",
       {"--http2"},
       origin_ca,
       tls_origin_.get(),
       "",
       tls_authority,
       "1.1"},
      {"http://" + plain_authority + "/hello?x=1",
       {},
       proxy_ca,
       &plain_origin_,
       "",
       plain_authority,
       "1.1"},
  };
  std::size_t seen_before[3] = {0, 0, 0};
  TestOrigin *origins[3] = {&web_service_, tls_origin_.get(), &plain_origin_};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.url + " " + (c.options.empty() ? "" : c.options[0]));
    auto arguments = c.options;
    arguments.push_back(c.url);
    const auto answer = curl(arguments, c.ca);
    ASSERT_EQ(answer.exit_code, 0) << answer.output;
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.http_version, c.version);
    EXPECT_NE(answer.output.find("hello from origin"), std::string::npos) << answer.output;
    // HTTP/1 keeps the origin's header case; HTTP/2 lower-cases names.
    EXPECT_NE(answer.output.find(c.version == "2" ? "x-mixed-case: kept" : "X-MiXeD-Case: kept"),
              std::string::npos)
        << answer.output;
    const std::size_t index = std::find(origins, origins + 3, c.origin) - origins;
    const auto requests = c.origin->requests(++seen_before[index]);
    ASSERT_EQ(requests.size(), seen_before[index]);
    const auto &seen = requests.back();
    EXPECT_EQ(seen.target, "/hello?x=1");
    EXPECT_EQ(seen.header("system_proxy_host"), c.proxy_host);
    EXPECT_EQ(seen.header("Host"), c.host);
  }
}

TEST_F(ProxyServerTest, StreamsRequestBodiesUpAndAnswersDown) {
  std::string payload(3 * 1024 * 1024, '\0');
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>('a' + i % 26);
  const auto file = testing::proxy_test_files().directory / "upload.bin";
  std::ofstream(file, std::ios::binary) << payload;
  for (const std::string version : {"--http1.1", "--http2"}) {
    SCOPED_TRACE(version);
    const auto answer =
        curl({version, "--data-binary", "@" + file.string(), "https://steamcommunity.com/echo"});
    ASSERT_EQ(answer.status, 200) << answer.output.substr(0, 500);
    ASSERT_GE(answer.output.size(), payload.size());
    EXPECT_EQ(answer.output.substr(answer.output.size() - payload.size()), payload);
  }
}

TEST_F(ProxyServerTest, PassesAnswerPiecesOnBeforeTheOriginHasFinished) {
  asio::io_context io;
  asio::ip::tcp::socket socket(io, asio::ip::tcp::v4());
  socket.connect({asio::ip::make_address("127.0.0.1"), proxy_->port()});
  const timeval timeout{20, 0};
  ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  const std::string authority = "127.0.0.1:" + std::to_string(plain_origin_.port());
  const std::string request =
      "GET http://" + authority + "/stream HTTP/1.1\r\nHost: " + authority + "\r\n\r\n";
  asio::write(socket, asio::buffer(request));
  std::string received;
  char buffer[4096];
  while (received.find("first") == std::string::npos) {
    const auto n = ::recv(socket.native_handle(), buffer, sizeof buffer, 0);
    ASSERT_GT(n, 0) << received;
    received.append(buffer, static_cast<std::size_t>(n));
  }
  EXPECT_FALSE(plain_origin_.released());
  plain_origin_.release();
  while (received.find("0\r\n\r\n") == std::string::npos) {
    const auto n = ::recv(socket.native_handle(), buffer, sizeof buffer, 0);
    ASSERT_GT(n, 0) << received;
    received.append(buffer, static_cast<std::size_t>(n));
  }
  EXPECT_NE(received.find("second"), std::string::npos);
}

TEST_F(ProxyServerTest, AnswersUnreachableOriginsWith502) {
  unsigned short closed_port = 0;
  {
    asio::io_context io;
    asio::ip::tcp::acceptor probe(io, {asio::ip::make_address("127.0.0.1"), 0});
    closed_port = probe.local_endpoint().port();
  }
  // A proxy whose web service is gone.
  testing::RunningProxy orphaned(
      std::make_shared<testing::ForwardingHandler>(
          web_server::ForwardHandler("127.0.0.1:" + std::to_string(closed_port),
                                     {{"https://steamcommunity.com/", kProxiedHost, 443}})),
      1, std::chrono::seconds(5));
  struct Case {
    std::string proxy;
    std::string url;
    std::string answer;  // expected in what curl shows
  };
  const Case cases[] = {
      // A tunnel that cannot be opened: the CONNECT itself is refused.
      {proxy(), "https://localhost:" + std::to_string(closed_port) + "/",
       "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n"},
      {proxy(), "http://127.0.0.1:" + std::to_string(closed_port) + "/",
       "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n"},
      // Inside an intercepted tunnel (HTTP/2 by ALPN).
      {orphaned.url(), "https://steamcommunity.com/", "HTTP/2 502 \r\ncontent-length: 0\r\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.url);
    const auto answer = testing::run_curl(
        {"-x", c.proxy, "--cacert", testing::proxy_test_files().proxy_ca_certificate, c.url});
    EXPECT_NE(answer.output.find(c.answer), std::string::npos) << answer.output;
  }
  expect_proxy_still_serves();
}

TEST_F(ProxyServerTest, SurvivesBadInputAndServesTheNextConnection) {
  const std::string plain_authority = "127.0.0.1:" + std::to_string(plain_origin_.port());
  struct Case {
    std::string name;
    std::string bytes;
    std::string answer_start;
    std::string answer_contains;
  };
  const Case cases[] = {
      {"garbage", "\x01\x02\x03 not http at all\r\n\r\n", "HTTP/1.1 400", ""},
      {"origin-form request", "GET / HTTP/1.1\r\nHost: example.com\r\n\r\n", "HTTP/1.1 400", ""},
      {"aborted TLS handshake",
       "CONNECT steamcommunity.com:443 HTTP/1.1\r\n\r\n\x16\x03\x01\x02\x00\x01", "HTTP/1.1 200",
       ""},
      {"half-closed plain tunnel",
       "CONNECT " + plain_authority +
           " HTTP/1.1\r\n\r\nGET /x HTTP/1.1\r\nHost: " + plain_authority + "\r\n\r\n",
       "HTTP/1.1 200", "hello from origin"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const auto answer = testing::exchange_raw(proxy_->port(), c.bytes, true);
    EXPECT_EQ(answer.rfind(c.answer_start, 0), 0u) << answer;
    EXPECT_NE(answer.find(c.answer_contains), std::string::npos) << answer;
    expect_proxy_still_serves();
  }
}

// Handshakes through a tunnel to steamcommunity.com:443, verifying the
// proxy's certificate against its root, and returns the certificate's serial.
std::string serial_through_tunnel(unsigned short proxy_port) {
  asio::io_context io;
  ssl::context context(ssl::context::tls_client);
  context.load_verify_file(testing::proxy_test_files().proxy_ca_certificate);
  context.set_verify_mode(ssl::verify_peer);
  ssl::stream<asio::ip::tcp::socket> tls(
      testing::open_tunnel(io, proxy_port, "steamcommunity.com:443"), context);
  SSL_set_tlsext_host_name(tls.native_handle(), kProxiedHost);
  SSL_set1_host(tls.native_handle(), kProxiedHost);
  tls.handshake(ssl::stream_base::client);
  X509 *certificate = SSL_get1_peer_certificate(tls.native_handle());
  BIGNUM *serial = ASN1_INTEGER_to_BN(X509_get0_serialNumber(certificate), nullptr);
  char *hex = BN_bn2hex(serial);
  std::string text(hex);
  OPENSSL_free(hex);
  BN_free(serial);
  X509_free(certificate);
  return text;
}

TEST_F(ProxyServerTest, ShowsTheSameHostCertificateOnTheSecondConnect) {
  const auto first = serial_through_tunnel(proxy_->port());
  const auto second = serial_through_tunnel(proxy_->port());
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(first, second);
}

template <class Stream>
void expect_echo(websocket::stream<Stream> &ws) {
  for (const bool text : {true, false}) {
    const std::string message = text ? "hello over websocket" : std::string("\x00\x01\x02", 3);
    ws.text(text);
    ws.write(asio::buffer(message));
    boost::beast::flat_buffer buffer;
    ws.read(buffer);
    EXPECT_EQ(boost::beast::buffers_to_string(buffer.data()), message);
    EXPECT_EQ(ws.got_text(), text);
  }
  ws.close(websocket::close_code::normal);
}

TEST_F(ProxyServerTest, RelaysWebSocketMessagesBothWays) {
  asio::io_context io;
  {
    SCOPED_TRACE("inside an intercepted TLS tunnel");
    ssl::context context(ssl::context::tls_client);
    context.load_verify_file(testing::proxy_test_files().proxy_ca_certificate);
    context.set_verify_mode(ssl::verify_peer);
    websocket::stream<ssl::stream<asio::ip::tcp::socket>> ws(
        testing::open_tunnel(io, proxy_->port(), "steamcommunity.com:443"), context);
    SSL_set_tlsext_host_name(ws.next_layer().native_handle(), kProxiedHost);
    SSL_set1_host(ws.next_layer().native_handle(), kProxiedHost);
    ws.next_layer().handshake(ssl::stream_base::client);
    ws.handshake(kProxiedHost, "/ws");
    expect_echo(ws);
  }
  {
    SCOPED_TRACE("plain proxy request");
    websocket::stream<asio::ip::tcp::socket> ws(io);
    ws.next_layer().connect({asio::ip::make_address("127.0.0.1"), proxy_->port()});
    const std::string authority = "127.0.0.1:" + std::to_string(plain_origin_.port());
    ws.handshake(authority, "http://" + authority + "/ws");
    expect_echo(ws);
  }
  const auto proxied = web_service_.requests(1).back();
  EXPECT_EQ(proxied.target, "/ws");
  EXPECT_EQ(proxied.header("system_proxy_host"), kProxiedHost);
  EXPECT_EQ(plain_origin_.requests(1).back().target, "/ws");
}

TEST_F(ProxyServerTest, StopClosesIdleConnectionsAndDrainsRequestsInProgress) {
  const std::string authority = "127.0.0.1:" + std::to_string(plain_origin_.port());
  asio::io_context io;
  asio::ip::tcp::socket idle(io, asio::ip::tcp::v4());
  idle.connect({asio::ip::make_address("127.0.0.1"), proxy_->port()});
  const timeval timeout{20, 0};
  ::setsockopt(idle.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  asio::write(idle, asio::buffer("GET http://" + authority + "/ HTTP/1.1\r\nHost: " + authority +
                                 "\r\n\r\n"));
  std::string received;
  char buffer[4096];
  while (received.find("hello from origin") == std::string::npos) {
    const auto n = ::recv(idle.native_handle(), buffer, sizeof buffer, 0);
    ASSERT_GT(n, 0);
    received.append(buffer, static_cast<std::size_t>(n));
  }

  std::string held_answer;
  std::thread holder([&] {
    held_answer = testing::exchange_raw(
        proxy_->port(),
        "GET http://" + authority + "/hold HTTP/1.1\r\nHost: " + authority + "\r\n\r\n", false);
  });
  while (plain_origin_.requests(2).size() < 2) {
  }
  proxy_->request_stop();

  // The idle keep-alive connection is closed while the held request runs.
  EXPECT_EQ(::recv(idle.native_handle(), buffer, sizeof buffer, 0), 0);
  EXPECT_FALSE(plain_origin_.released());
  plain_origin_.release();
  holder.join();
  EXPECT_EQ(held_answer.rfind("HTTP/1.1 200", 0), 0u) << held_answer;
  EXPECT_NE(held_answer.find("Connection: close"), std::string::npos) << held_answer;
  EXPECT_NE(held_answer.find("held"), std::string::npos) << held_answer;
}

}  // namespace
}  // namespace vesk::mitm
