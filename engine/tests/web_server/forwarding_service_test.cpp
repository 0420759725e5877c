#include <gtest/gtest.h>

#include "core/settings.h"
#include "gzip_text.h"
#include "test_upstream.h"
#include "web_service_harness.h"

namespace vesk::web_server::testing {
namespace {

using test::gzip;

TestUpstream::Tls upstream_tls() {
  const auto &pki = TestPki::get();
  return {pki.certificates.leaf_cert, pki.certificates.leaf_key};
}

std::string upstream_url(const TestUpstream &upstream, const std::string &suffix = "/") {
  return "https://localhost:" + std::to_string(upstream.port()) + suffix;
}

class ForwardingTest : public ::testing::TestWithParam<bool> {
 protected:
  bool http2() const { return GetParam(); }
};

TEST_P(ForwardingTest, RelaysRequestAndAnswerWithTheirRepeatedFields) {
  TestUpstream first(
      [](const ReceivedRequest &) {
        return raw_response(201,
                            {{"Set-Cookie", "a=1"},
                             {"Set-Cookie", "b=2"},
                             {"Connection", "close"},
                             {"Content-Type", "text/plain"}},
                            "created");
      },
      upstream_tls());
  TestUpstream second([](const ReceivedRequest &) { return raw_response(200, {}, "wrong"); },
                      upstream_tls());
  RunningWebService service({{upstream_url(first, "/base?k=v"), "store.test", 443},
                             {upstream_url(second), "store.test", 443}});

  const auto answer = service.https(
      "store.test", "/a/b?x=1&y=%20", http2(),
      {"-X", "POST", "--data-binary", "payload", "-H", "Cookie: c1=1", "-H", "Cookie: c2=2"});
  ASSERT_EQ(answer.exit_code, 0) << answer.error;
  EXPECT_EQ(answer.protocol, http2() ? "HTTP/2" : "HTTP/1.1");
  EXPECT_EQ(answer.status, 201);
  EXPECT_EQ(answer.body, "created");
  EXPECT_EQ(answer.headers_named("set-cookie"), (std::vector<std::string>{"a=1", "b=2"}));
  EXPECT_NE(answer.header("connection"), "close");

  const auto received = first.requests();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_TRUE(second.requests().empty());
  EXPECT_EQ(received[0].method, "POST");
  EXPECT_EQ(received[0].target, "/a/b?x=1&y=%20");
  EXPECT_EQ(received[0].values("Host"), (std::vector<std::string>{"store.test"}));
  EXPECT_EQ(received[0].values("Cookie"), (std::vector<std::string>{"c1=1", "c2=2"}));
  EXPECT_EQ(received[0].body, "payload");

  const auto event = service.events().next();
  ASSERT_TRUE(event.has_value());
  EXPECT_EQ(event->kind, 3);
  EXPECT_EQ(event->message, "Response bytes:7");
}

TEST_P(ForwardingTest, ARequestWithoutQueryIsForwardedWithoutOne) {
  TestUpstream upstream([](const ReceivedRequest &) { return raw_response(404, {}, "nope"); },
                        upstream_tls());
  RunningWebService service({{upstream_url(upstream, "/base?k=v"), "store.test", 443}});
  const auto answer = service.https("store.test", "/p", http2());
  ASSERT_EQ(answer.exit_code, 0) << answer.error;
  EXPECT_EQ(answer.status, 404);
  EXPECT_EQ(answer.body, "nope");
  ASSERT_EQ(upstream.requests().size(), 1u);
  EXPECT_EQ(upstream.requests()[0].target, "/p");
}

TEST_P(ForwardingTest, TheLocalServiceHostGetsTheWelcomeText) {
  TestUpstream upstream([](const ReceivedRequest &) { return raw_response(200, {}, "x"); },
                        upstream_tls());
  const std::string service_host = core::settings().local_service_host;
  RunningWebService service({{upstream_url(upstream), service_host, 443}});
  const auto answer = service.https(service_host, "/anything", http2());
  ASSERT_EQ(answer.exit_code, 0) << answer.error;
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.body, "welcome to veskbooster! but noting in here!");
  EXPECT_EQ(answer.header("access-control-allow-origin"), "*");
  EXPECT_TRUE(upstream.requests().empty());
}

TEST_P(ForwardingTest, FailuresAnswerWithAnExplanation) {
  RunningWebService service({{"https://127.0.0.1:1/", "dead.test", 443}});
  const auto unknown = service.https("store.test", "/", http2());
  EXPECT_EQ(unknown.status, 502);
  EXPECT_NE(unknown.body.find("store.test"), std::string::npos) << unknown.body;
  const auto unreachable = service.http("dead.test", "/");
  EXPECT_EQ(unreachable.status, 500);
  EXPECT_FALSE(unreachable.body.empty());
}

INSTANTIATE_TEST_SUITE_P(Protocols, ForwardingTest, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "Http2" : "Http1"; });

TEST(ForwardingTest, SystemProxyHostNamesTheHostOnThePlainPort) {
  TestUpstream upstream([](const ReceivedRequest &) { return raw_response(200, {}, "ok"); },
                        upstream_tls());
  RunningWebService service({{upstream_url(upstream), "store.test", 443}});
  const auto answer = service.http("ignored.test", "/x", {"-H", "system_proxy_host: store.test"});
  ASSERT_EQ(answer.exit_code, 0) << answer.error;
  EXPECT_EQ(answer.body, "ok");
}

// Script injection: the page qualifies only as gzip-encoded HTML with status
// 200 for which a script was selected.
struct InjectionCase {
  const char *name;
  int status;
  std::string content_type;
  std::optional<std::string> content_encoding;
  std::string path;
  bool body_is_gzip;
  bool expect_rewritten;
  bool expect_csp;
};

void PrintTo(const InjectionCase &c, std::ostream *os) {
  *os << c.name;
}

class InjectionTest : public ::testing::TestWithParam<InjectionCase> {};

TEST_P(InjectionTest, RewritesOnlyQualifyingPages) {
  const auto &c = GetParam();
  const std::string page = "<html><body class=\"p\">hi</body></html>";
  const std::string sent = c.body_is_gzip ? gzip(page) : page;
  TestUpstream upstream(
      [&](const ReceivedRequest &) {
        std::vector<std::pair<std::string, std::string>> fields{
            {"Content-Type", c.content_type}, {"Content-Security-Policy", "default-src 'self'"}};
        if (c.content_encoding) fields.emplace_back("Content-Encoding", *c.content_encoding);
        return raw_response(c.status, fields, sent);
      },
      upstream_tls());
  test::TempDir scripts;
  const auto base = scripts.write("base.js", "// base\n");
  const auto tool = scripts.write("lib/tool.js", "// @match https://store\\.test/app\n");
  RunningWebService service({{upstream_url(upstream), "store.test", 443}},
                            {ScriptEntity{base}, ScriptEntity{tool}});

  const auto answer = service.https("store.test", c.path, true);
  ASSERT_EQ(answer.exit_code, 0) << answer.error;
  EXPECT_EQ(answer.status, c.status);
  EXPECT_EQ(answer.header("content-security-policy").has_value(), c.expect_csp);
  if (c.expect_rewritten) {
    const std::string host = core::settings().local_service_host;
    EXPECT_EQ(answer.body,
              "<html><body class=\"p\">hi</body>"
              "<script type=\"text/javascript\" src=\"https://" +
                  host +
                  "/script/base.js\" "
                  "></script> <script type=\"text/javascript\" src=\"https://" +
                  host + "/script/tool.js\" ></script>  </html>");
    EXPECT_FALSE(answer.header("content-encoding").has_value());
  } else {
    EXPECT_EQ(answer.body, sent);
    EXPECT_EQ(answer.header("content-encoding"), c.content_encoding);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InjectionTest,
    ::testing::Values(
        InjectionCase{"GzipHtml", 200, "text/html; charset=utf-8", "gzip", "/app", true, true,
                      false},
        InjectionCase{"UncompressedHtml", 200, "text/html", std::nullopt, "/app", false, false,
                      false},
        InjectionCase{"OtherEncoding", 200, "text/html", "identity", "/app", false, false, false},
        InjectionCase{"NotFoundPage", 404, "text/html", "gzip", "/app", true, false, false},
        InjectionCase{"NotHtml", 200, "application/json", "gzip", "/app", true, false, false},
        InjectionCase{"NoScriptSelected", 200, "text/html", "gzip", "/other", true, false, true},
        InjectionCase{"ClaimsGzipButIsNot", 200, "text/html", "gzip", "/app", false, false, false}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vesk::web_server::testing
