#include "platform/http/middleware.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include <sstream>

#include "core/logger.h"
#include "run_coroutine.h"

namespace vesk::http {
namespace {

using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::Not;

// The inner handler: counts its calls, takes the request's fields as the
// proxy's handler does, and answers with the given headers.
struct Inner {
  int calls = 0;
  transport::Headers answer_headers;

  Handler handler() {
    return [this](Request &request) { return answer(this, request); };
  }

  static boost::asio::awaitable<Response> answer(Inner *self, Request &request) {
    ++self->calls;
    const transport::Headers taken = std::move(request.headers);
    Response response = Response::text(200, "inner");
    for (const transport::HeaderField &field : self->answer_headers)
      response.headers.add(field.name, field.value);
    co_return response;
  }
};

struct CorsCase {
  std::string name;
  std::string method;
  transport::Headers request_headers;
  transport::Headers inner_headers;
  bool reaches_inner;
  transport::Headers expected;  // fields of the answer that must be present, in this order
  std::vector<std::string> absent;
};

class CorsLayer : public ::testing::TestWithParam<CorsCase> {};

TEST_P(CorsLayer, AnswersPreflightsAndEchoesTheOrigin) {
  const CorsCase &c = GetParam();
  Inner inner;
  inner.answer_headers = c.inner_headers;
  Handler handler = cors_layer(inner.handler());
  Request request;
  request.method = c.method;
  request.path = "/x";
  request.headers = c.request_headers;
  Response response = test::run_coroutine(handler(request));
  EXPECT_EQ(response.status, 200u);
  EXPECT_EQ(inner.calls, c.reaches_inner ? 1 : 0);
  for (const transport::HeaderField &field : c.expected) {
    EXPECT_EQ(response.headers.get_all(field.name), std::vector<std::string>{field.value})
        << field.name;
  }
  for (const std::string &name : c.absent) EXPECT_FALSE(response.headers.contains(name)) << name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, CorsLayer,
    ::testing::Values(CorsCase{"preflight",
                               "OPTIONS",
                               {{"Origin", "https://a.example"},
                                {"Access-Control-Request-Method", "PUT"},
                                {"Access-Control-Request-Headers", "x-one, content-type"}},
                               {},
                               false,
                               {{"Access-Control-Allow-Origin", "https://a.example"},
                                {"Access-Control-Allow-Methods", "PUT"},
                                {"Access-Control-Allow-Headers", "x-one, content-type"},
                                {"Access-Control-Max-Age", "3600"}},
                               {"Access-Control-Allow-Credentials"}},
                      CorsCase{"options_without_request_method_is_not_a_preflight",
                               "OPTIONS",
                               {{"Origin", "https://a.example"}},
                               {},
                               true,
                               {{"Access-Control-Allow-Origin", "https://a.example"},
                                {"Vary", "Origin"}},
                               {"Access-Control-Max-Age"}},
                      CorsCase{"simple_request_echoes_origin_over_wildcard",
                               "GET",
                               {{"Origin", "https://b.example"}},
                               {{"Access-Control-Allow-Origin", "*"}, {"Vary", "Accept-Encoding"}},
                               true,
                               {{"Access-Control-Allow-Origin", "https://b.example"},
                                {"Vary", "Accept-Encoding, Origin"}},
                               {"Access-Control-Allow-Credentials"}},
                      CorsCase{"no_origin_leaves_the_answer_alone",
                               "GET",
                               {},
                               {{"Access-Control-Allow-Origin", "*"}},
                               true,
                               {{"Access-Control-Allow-Origin", "*"}},
                               {"Vary"}}),
    [](const auto &info) { return info.param.name; });

TEST(AccessLogLayer, WritesOneLineWithoutSecrets) {
  vesk::core::install_logger();
  core::engine_log().set_level(spdlog::level::info);
  for (const std::string peer : {"127.0.0.1", "203.0.113.255", "2001:db8::1"}) {
    std::ostringstream lines;
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(lines);
    sink->set_pattern("%l %v");
    core::engine_log().sinks().push_back(sink);

    Inner inner;
    Handler handler = access_log_layer(inner.handler());
    Request request;
    request.method = "POST";
    request.target = "/form?a=1";
    request.peer = {boost::asio::ip::make_address(peer), 40000};
    request.headers = {{"Referer", "https://r.example/"},
                       {"User-Agent", "TestAgent/1"},
                       {"Cookie", "session=secret-cookie"},
                       {"Authorization", "Bearer secret-token"}};
    test::run_coroutine(handler(request));
    core::engine_log().sinks().pop_back();

    const std::string line = lines.str();
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
    EXPECT_THAT(line, HasSubstr("info " + peer +
                                " \"POST /form?a=1 HTTP/1.1\" 200 5 "
                                "\"https://r.example/\" \"TestAgent/1\" "));
    EXPECT_THAT(line, Not(HasSubstr("secret")));
    // The time taken, in seconds with six decimals.
    EXPECT_THAT(line, ContainsRegex("\" [0-9]+\\.[0-9]{6}\n$"));
  }
}

}  // namespace
}  // namespace vesk::http
