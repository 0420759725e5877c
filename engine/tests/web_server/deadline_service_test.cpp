// Upstreams that go silent: the browser gets an answer that says what went
// wrong within the deadlines, never a hang, and the next request is served.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "misbehaving_peer.h"
#include "test_upstream.h"
#include "web_service_harness.h"

namespace vesk::web_server::testing {
namespace {

using namespace std::chrono_literals;
using test::MisbehavingPeer;
using test::Misbehaviour;
using ::testing::HasSubstr;

WebServiceOptions short_deadlines() {
  WebServiceOptions options;
  options.deadlines.dns_lookup = 1s;
  options.deadlines.upstream_connect = 500ms;
  options.deadlines.upstream_answer_head = 500ms;
  options.deadlines.upstream_body = 500ms;
  return options;
}

struct SilentUpstreamCase {
  std::string name;
  Misbehaviour behaviour;
  std::string scheme;        // how the web service speaks to the upstream
  std::string answer_start;  // for stall_after_answer_start
  std::string description;   // part of the 500 answer's text
};

class SilentUpstream : public ::testing::TestWithParam<SilentUpstreamCase> {};

TEST_P(SilentUpstream, EndsInA500ThatSaysWhyAndTheNextRequestIsServed) {
  const auto &param = GetParam();
  const auto &pki = TestPki::get();
  MisbehavingPeer::Options peer_options{param.behaviour, {}, {}, param.answer_start};
  if (param.behaviour == Misbehaviour::silent_after_tls) {
    peer_options.certificate = pki.certificates.leaf_cert;
    peer_options.key = pki.certificates.leaf_key;
  }
  MisbehavingPeer peer(peer_options);
  TestUpstream good([](const ReceivedRequest &) { return raw_response(200, {}, "fine"); });
  RunningWebService service(
      {{param.scheme + "://localhost:" + std::to_string(peer.port()) + "/", "store.test", 443},
       {"http://127.0.0.1:" + std::to_string(good.port()) + "/", "other.test", 443}},
      {}, "/nonexistent/mitm-port", short_deadlines());

  for (const bool http2 : {false, true}) {
    SCOPED_TRACE(http2 ? "HTTP/2" : "HTTP/1.1");
    const auto answer = service.https("store.test", "/page", http2);
    ASSERT_EQ(answer.exit_code, 0) << answer.error;
    EXPECT_EQ(answer.status, 500);
    EXPECT_THAT(answer.body, HasSubstr(param.description));
    const auto next = service.https("other.test", "/", http2);
    EXPECT_EQ(next.status, 200) << next.error;
    EXPECT_EQ(next.body, "fine");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SilentUpstream,
    ::testing::Values(
        // Accepts the connection and never starts TLS: the connect deadline.
        SilentUpstreamCase{"tls_never_starts", Misbehaviour::silent, "https", "", "TLS handshake"},
        // Shakes hands, takes the request and never answers: the answer
        // head deadline.
        SilentUpstreamCase{"answer_never_comes", Misbehaviour::silent_after_tls, "https", "",
                           "timeout"},
        SilentUpstreamCase{"plain_answer_never_comes", Misbehaviour::silent, "http", "", "timeout"},
        // Starts the answer and stops sending: the upstream body deadline.
        SilentUpstreamCase{"body_stalls", Misbehaviour::stall_after_answer_start, "http",
                           "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nfirst", "timeout"}),
    [](const auto &info) { return info.param.name; });

}  // namespace
}  // namespace vesk::web_server::testing
