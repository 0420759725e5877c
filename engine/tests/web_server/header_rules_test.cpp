#include "web_server/header_rules.h"

#include <gtest/gtest.h>

namespace vesk::web_server {
namespace {

TEST(UpstreamRequestHeadersTest, KeepsEveryFieldAndReplacesHost) {
  const transport::Headers incoming{
      {"Cookie", "a=1"}, {"Host", "store.test:8443"}, {"cookie", "b=2"}, {"X-Other", "x"}};
  const transport::Headers expected{
      {"Cookie", "a=1"}, {"Host", "store.test"}, {"cookie", "b=2"}, {"X-Other", "x"}};
  EXPECT_EQ(upstream_request_headers(incoming, "store.test"), expected);
  EXPECT_EQ(upstream_request_headers(transport::Headers{{"cookie", "a"}}, "h"),
            (transport::Headers{{"cookie", "a"}, {"Host", "h"}}));
}

struct AnswerCase {
  const char *name;
  bool scripts_selected;
  bool body_rewritten;
  transport::Headers expected;
};

void PrintTo(const AnswerCase &c, std::ostream *os) {
  *os << c.name;
}

class AnswerHeadersTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(AnswerHeadersTest, DropsOnlyWhatTheAnswerNoLongerMeans) {
  const transport::Headers upstream{{"Set-Cookie", "a=1"},        {"Connection", "close"},
                                    {"Content-Encoding", "gzip"}, {"content-security-policy", "x"},
                                    {"Content-Length", "10"},     {"Transfer-Encoding", "chunked"},
                                    {"set-cookie", "b=2"}};
  const auto &c = GetParam();
  EXPECT_EQ(answer_headers(upstream, c.scripts_selected, c.body_rewritten), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AnswerHeadersTest,
    ::testing::Values(AnswerCase{"NothingSelected",
                                 false,
                                 false,
                                 {{"Set-Cookie", "a=1"},
                                  {"Content-Encoding", "gzip"},
                                  {"content-security-policy", "x"},
                                  {"Content-Length", "10"},
                                  {"set-cookie", "b=2"}}},
                      AnswerCase{"SelectedNotRewritten",
                                 true,
                                 false,
                                 {{"Set-Cookie", "a=1"},
                                  {"Content-Encoding", "gzip"},
                                  {"Content-Length", "10"},
                                  {"set-cookie", "b=2"}}},
                      AnswerCase{
                          "Rewritten", true, true, {{"Set-Cookie", "a=1"}, {"set-cookie", "b=2"}}}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vesk::web_server
