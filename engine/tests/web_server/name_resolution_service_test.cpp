// Upstream names past the hosts file. In hosts mode the hosts file points
// every proxied host at this machine; an upstream named after one of them
// must be looked up with DNS, or the service would forward to itself.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>

#include "test_dns_server.h"
#include "test_upstream.h"
#include "web_service_harness.h"

namespace vesk::web_server::testing {
namespace {

using namespace std::chrono_literals;
using test::TestDnsServer;
using ::testing::HasSubstr;

namespace asio = boost::asio;

asio::awaitable<transport::LookupResult> answer_from_hosts_file(std::string host,
                                                                std::string address,
                                                                std::string name,
                                                                std::string port) {
  transport::LookupResult result;
  if (name == host) {
    result.endpoints.emplace_back(asio::ip::make_address(address),
                                  static_cast<unsigned short>(std::stoi(port)));
  } else {
    result.error = asio::error::host_not_found;
  }
  co_return result;
}

// The hosts file of the tests: `host` is this machine, at `address`.
transport::NameResolution::Lookup hosts_file(std::string host, std::string address) {
  return [host, address](asio::any_io_executor, std::string name, std::string port,
                         std::chrono::milliseconds) -> asio::awaitable<transport::LookupResult> {
    return answer_from_hosts_file(host, address, std::move(name), std::move(port));
  };
}

WebServiceOptions resolving_with(const TestDnsServer &dns,
                                 transport::NameResolution::Lookup hosts) {
  WebServiceOptions options;
  options.deadlines.dns_lookup = 1s;
  options.names.dns_servers = {dns.address()};
  options.names.other_names = std::move(hosts);
  return options;
}

TestUpstream::Tls upstream_tls() {
  const auto &pki = TestPki::get();
  return {pki.certificates.leaf_cert, pki.certificates.leaf_key};
}

// The forwarding table maps pass.test to its own name. The test's hosts file
// points pass.test at 127.0.0.2, where nothing listens; DNS knows the real
// address. The request reaches the upstream.
TEST(NameResolution, TheTablesOwnHostsAreLookedUpPastTheHostsFile) {
  TestUpstream upstream([](const ReceivedRequest &) { return raw_response(200, {}, "real"); },
                        upstream_tls());
  TestDnsServer dns(std::map<std::string, std::string>{{"pass.test", "127.0.0.1"}});
  RunningWebService service(
      {{"https://pass.test:" + std::to_string(upstream.port()) + "/", "pass.test", 443}}, {},
      "/nonexistent/mitm-port", resolving_with(dns, hosts_file("pass.test", "127.0.0.2")));
  const auto answer = service.https("pass.test", "/", false);
  EXPECT_EQ(answer.status, 200) << answer.body;
  EXPECT_EQ(answer.body, "real");
  EXPECT_THAT(dns.asked(), ::testing::Contains("pass.test"));
}

// An upstream name that is not one of the table's hosts is looked up as the
// machine does: the hosts file answers, DNS is not asked.
TEST(NameResolution, OtherNamesKeepTheHostsFile) {
  TestUpstream upstream([](const ReceivedRequest &) { return raw_response(200, {}, "local"); });
  TestDnsServer dns(std::map<std::string, std::string>{});
  RunningWebService service(
      {{"http://upstream.lan:" + std::to_string(upstream.port()) + "/", "store.test", 443}}, {},
      "/nonexistent/mitm-port", resolving_with(dns, hosts_file("upstream.lan", "127.0.0.1")));
  const auto answer = service.https("store.test", "/", true);
  EXPECT_EQ(answer.status, 200) << answer.body;
  EXPECT_EQ(answer.body, "local");
  EXPECT_TRUE(dns.asked().empty());
}

// A DNS server that never answers: the lookup ends at the DNS deadline with
// a 500 that says so, and the next request is served.
TEST(NameResolution, ASilentDnsServerEndsAtTheDnsDeadline) {
  TestUpstream good([](const ReceivedRequest &) { return raw_response(200, {}, "fine"); });
  TestDnsServer dns(std::map<std::string, std::string>{}, true);
  RunningWebService service(
      {{"https://pass.test/", "pass.test", 443},
       {"http://127.0.0.1:" + std::to_string(good.port()) + "/", "other.test", 443}},
      {}, "/nonexistent/mitm-port", resolving_with(dns, {}));
  const auto answer = service.https("pass.test", "/", true);
  EXPECT_EQ(answer.status, 500);
  EXPECT_THAT(answer.body, HasSubstr("cannot look up the host"));
  EXPECT_FALSE(dns.asked().empty());
  const auto next = service.https("other.test", "/", true);
  EXPECT_EQ(next.status, 200) << next.error;
}

std::uint16_t free_port() {
  asio::io_context io;
  asio::ip::tcp::acceptor probe(io, {asio::ip::make_address("127.0.0.1"), 0});
  return probe.local_endpoint().port();
}

// DNS itself sends the upstream back to the service's own listener: the
// request is refused with 508 instead of looping.
TEST(NameResolution, AnUpstreamThatLeadsBackToTheServiceIsRefusedWith508) {
  const ListenPorts ports{free_port(), free_port()};
  TestDnsServer dns(std::map<std::string, std::string>{{"loop.test", "127.0.0.1"}});
  RunningWebService service(
      {{"http://loop.test:" + std::to_string(ports.http) + "/", "loop.test", 443}}, {},
      "/nonexistent/mitm-port", resolving_with(dns, {}), ports);
  const auto answer = service.http("loop.test", "/");
  EXPECT_EQ(answer.status, 508);
  EXPECT_THAT(answer.body, HasSubstr("loop"));
}

}  // namespace
}  // namespace vesk::web_server::testing
