// Upstreams that go silent: within the deadlines the browser gets an answer
// that says what went wrong, or an answer cut off where the upstream
// stopped, never a hang; and the next request is served.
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
  int status;                // what the browser gets
  // Part of the 500 answer's text; or, for an answer that began, its first
  // bytes: the rest is cut off (the connection closes, the HTTP/2 stream is
  // reset) instead of completing.
  std::string body;
};

class SilentUpstream : public ::testing::TestWithParam<SilentUpstreamCase> {};

TEST_P(SilentUpstream, EndsInAnErrorOrACutAnswerAndTheNextRequestIsServed) {
  const auto &param = GetParam();
  const auto &pki = TestPki::get();
  MisbehavingPeer::Options peer_options{param.behaviour, {}, {}, param.answer_start};
  if (param.scheme == "https" && param.behaviour != Misbehaviour::silent) {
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
    EXPECT_EQ(answer.status, param.status);
    if (param.status == 200) {
      EXPECT_NE(answer.exit_code, 0) << "the answer was not cut off";
      EXPECT_EQ(answer.body, param.body);
    } else {
      EXPECT_EQ(answer.exit_code, 0) << answer.error;
      EXPECT_THAT(answer.body, HasSubstr(param.body));
    }
    const auto next = service.https("other.test", "/", http2);
    EXPECT_EQ(next.status, 200) << next.error;
    EXPECT_EQ(next.body, "fine");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SilentUpstream,
    ::testing::Values(
        // Accepts the connection and never starts TLS: the connect deadline.
        SilentUpstreamCase{"tls_never_starts", Misbehaviour::silent, "https", "", 500,
                           "TLS handshake"},
        // Shakes hands, takes the request and never answers: the answer
        // head deadline.
        SilentUpstreamCase{"answer_never_comes", Misbehaviour::silent_after_tls, "https", "", 500,
                           "timeout"},
        SilentUpstreamCase{"plain_answer_never_comes", Misbehaviour::silent, "http", "", 500,
                           "timeout"},
        // Starts the answer and stops sending: the upstream body deadline.
        SilentUpstreamCase{"body_stalls", Misbehaviour::stall_after_answer_start, "http",
                           "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nfirst", 200, "first"},
        SilentUpstreamCase{"tls_body_stalls", Misbehaviour::stall_after_answer_start, "https",
                           "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nfirst", 200, "first"}),
    [](const auto &info) { return info.param.name; });

}  // namespace
}  // namespace vesk::web_server::testing
