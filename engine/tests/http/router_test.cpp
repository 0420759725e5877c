#include "platform/http/router.h"

#include <gtest/gtest.h>

#include "run_coroutine.h"

namespace vesk::http {
namespace {

boost::asio::awaitable<Response> answer_with(std::string name, Request &request) {
  std::string text = name;
  for (const auto &[key, value] : request.route_params) text += " " + key + "=" + value;
  co_return Response::text(200, text);
}

Handler named(std::string name) {
  return [name](Request &request) { return answer_with(name, request); };
}

Router make_router(bool with_default) {
  Router router;
  router.add("GET", "/pac", named("pac"))
      .add("GET", "/script/{file_name}", named("script"))
      .add("GET", "/proxy", named("proxy"))
      .add("POST", "/proxy", named("proxy-post"));
  if (with_default) router.set_default(named("default"));
  return router;
}

struct RouteCase {
  std::string method;
  std::string path;
  unsigned status;
  std::string body;
  std::string allow;
};

class RouterCases : public ::testing::TestWithParam<RouteCase> {};

TEST_P(RouterCases, ChoosesHandlerByMethodAndPath) {
  const RouteCase &c = GetParam();
  Request request;
  request.method = c.method;
  request.path = c.path;
  Response response = test::run_coroutine(make_router(true).handle(request));
  EXPECT_EQ(response.status, c.status);
  EXPECT_EQ(response.body, c.body);
  EXPECT_EQ(response.headers.get("Allow").value_or(""), c.allow);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RouterCases,
    ::testing::Values(RouteCase{"GET", "/pac", 200, "pac", ""},
                      RouteCase{"GET", "/script/base.js", 200, "script file_name=base.js", ""},
                      RouteCase{"GET", "/script/a%20b.js", 200, "script file_name=a b.js", ""},
                      RouteCase{"GET", "/script/", 200, "default", ""},
                      RouteCase{"GET", "/script/a/b.js", 200, "default", ""},
                      RouteCase{"POST", "/proxy", 200, "proxy-post", ""},
                      RouteCase{"GET", "/pac/", 200, "default", ""},
                      RouteCase{"GET", "/PAC", 200, "default", ""},
                      RouteCase{"DELETE", "/anything", 200, "default", ""},
                      RouteCase{"POST", "/pac", 405, "Method Not Allowed", "GET"},
                      RouteCase{"HEAD", "/script/x.js", 405, "Method Not Allowed", "GET"},
                      RouteCase{"PUT", "/proxy", 405, "Method Not Allowed", "GET, POST"}));

TEST(Router, WithoutDefaultHandlerUnknownPathsAreNotFound) {
  Request request;
  request.method = "GET";
  request.path = "/elsewhere";
  Response response = test::run_coroutine(make_router(false).handle(request));
  EXPECT_EQ(response.status, 404u);
}

TEST(Router, AsHandlerOutlivesTheRouterItCameFrom) {
  Handler handler;
  {
    Router router = make_router(true);
    handler = router.to_handler();
  }
  Request request;
  request.method = "GET";
  request.path = "/pac";
  EXPECT_EQ(test::run_coroutine(handler(request)).body, "pac");
}

}  // namespace
}  // namespace vesk::http
