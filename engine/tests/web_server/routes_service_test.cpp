#include <gtest/gtest.h>

#include "core/settings.h"
#include "test_upstream.h"
#include "web_service_harness.h"

namespace vesk::web_server::testing {
namespace {

TEST(ProxyRouteTest, WelcomesRedirectsFetchesAndRefusesForeignPages) {
  TestUpstream page([](const ReceivedRequest &request) {
    return raw_response(200, {{"Content-Type", "text/plain; charset=gbk"}, {"X-Up", "1"}},
                        "\xd6\xd0\xce\xc4");
  });
  RunningWebService service({{"https://127.0.0.1:1/", "store.test", 443}});

  const auto welcome = service.https("store.test", "/proxy", false);
  EXPECT_EQ(welcome.status, 200);
  EXPECT_EQ(welcome.body, "welcome!");

  const auto redirect =
      service.https("store.test", "/proxy?url=https%3A%2F%2Fstore.test%2Fapp%3Fid%3D7", true);
  EXPECT_EQ(redirect.status, 302);
  EXPECT_EQ(redirect.header("location"), "https://store.test/app?id=7");
  EXPECT_TRUE(redirect.body.empty());

  const std::string page_url = "http://127.0.0.1:" + std::to_string(page.port()) + "/doc";
  const auto fetched = service.https("store.test", "/proxy?url=" + page_url, true,
                                     {"-H", "Origin: https://store.test"});
  EXPECT_EQ(fetched.status, 200);
  EXPECT_EQ(fetched.body, "\xe4\xb8\xad\xe6\x96\x87");
  EXPECT_EQ(fetched.header("x-up"), "1");
  ASSERT_EQ(page.requests().size(), 1u);
  EXPECT_EQ(page.requests()[0].target, "/doc");

  const auto foreign = service.https("store.test", "/proxy?url=" + page_url, true,
                                     {"-H", "Origin: https://evil.test"});
  EXPECT_EQ(foreign.status, 403);
  EXPECT_EQ(page.requests().size(), 1u);

  const auto wrong_method = service.https("store.test", "/proxy", true, {"-X", "POST"});
  EXPECT_EQ(wrong_method.status, 405);
}

TEST(ScriptRouteTest, ServesTheFirstScriptOfThatNameOrWelcome) {
  test::TempDir scripts;
  const auto first = scripts.write("one/tool.js", "first();");
  const auto second = scripts.write("two/tool.js", "second();");
  RunningWebService service({}, {ScriptEntity{first}, ScriptEntity{second}});
  const std::string host = core::settings().local_service_host;

  const auto served = service.https(host, "/script/tool.js", true);
  EXPECT_EQ(served.status, 200);
  EXPECT_EQ(served.body, "first();");
  EXPECT_EQ(served.header("content-type"), "application/javascript;charset=utf-8");

  const auto missing = service.https(host, "/script/none.js", false);
  EXPECT_EQ(missing.status, 200);
  EXPECT_EQ(missing.body, "welcome!");
  EXPECT_EQ(missing.header("content-type"), "text/html;charset=utf-8");
}

TEST(PacRouteTest, NamesThePublishedPortOrFallsBackWithAnEvent) {
  test::TempDir directory;
  const auto port_file = (directory.path() / "mitm_port").string();
  RunningWebService service(
      {{"https://a/", "store.test", 443}, {"https://b/", "*.x.test|y.test", 443}}, {}, port_file);
  const std::string expected_tail =
      "';\n"
      "    if (shExpMatch(host, 'store.test')) return pac;\n"
      "    if (shExpMatch(host, '.x.test')) return pac;\n"
      "    if (shExpMatch(host, 'y.test')) return pac;\n"
      "    return 'DIRECT';\n"
      "}";
  const std::string head = "function FindProxyForURL(url, host){\n    var pac = 'PROXY 127.0.0.1:";

  const auto fallback = service.http("127.0.0.1", "/pac?ignored=1");
  EXPECT_EQ(fallback.status, 200);
  EXPECT_EQ(fallback.body, head + "8080" + expected_tail);
  const auto event = service.events().next();
  ASSERT_TRUE(event.has_value());
  EXPECT_EQ(event->kind, 1);
  EXPECT_TRUE(event->message.starts_with("Server error: ")) << event->message;

  directory.write("mitm_port", "41234");
  const auto published = service.http("127.0.0.1", "/pac");
  EXPECT_EQ(published.status, 200);
  EXPECT_EQ(published.body, head + "41234" + expected_tail);
  EXPECT_EQ(published.header("content-type"), "application/x-ns-proxy-autoconfig");
  EXPECT_EQ(published.header("content-disposition"), "attachment;filename=proxy.pac");
}

}  // namespace
}  // namespace vesk::web_server::testing
