#include "web_server/forwarding_rules.h"

#include <gtest/gtest.h>

namespace vesk::web_server {
namespace {

struct HostCase {
  const char *name;
  RequestHostSources sources;
  std::string expected;
};

void PrintTo(const HostCase &c, std::ostream *os) {
  *os << c.name;
}

class RequestHostTest : public ::testing::TestWithParam<HostCase> {};

TEST_P(RequestHostTest, TakesTheFirstSourcePresent) {
  EXPECT_EQ(determine_request_host(GetParam().sources), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RequestHostTest,
    ::testing::Values(
        HostCase{"AuthorityWins", {"a.com", "b.com", "c.com:8443"}, "a.com"},
        HostCase{"SystemProxyHostBeforeHost", {std::nullopt, "b.com", "c.com"}, "b.com"},
        HostCase{"HostKeepsItsPort", {std::nullopt, std::nullopt, "c.com:8443"}, "c.com:8443"},
        HostCase{"NonAsciiHeaderCountsAsEmpty", {std::nullopt, "b\xc3\xa9.com", "c.com"}, ""},
        HostCase{"NothingGivesEmpty", {}, ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(AuthorityHostTest, DropsPortAndUserinfo) {
  EXPECT_EQ(authority_host("a.com"), "a.com");
  EXPECT_EQ(authority_host("a.com:8443"), "a.com");
  EXPECT_EQ(authority_host("user:pw@a.com:1"), "a.com");
  EXPECT_EQ(authority_host("[::1]:443"), "[::1]");
  EXPECT_EQ(authority_host(""), "");
}

TEST(FindProxyEntryTest, TakesTheFirstExactMatch) {
  const std::vector<ProxyDomainInfo> config{{"https://1.example/", "a.com", 443},
                                            {"https://2.example/", "b.com", 443},
                                            {"https://3.example/", "b.com", 443}};
  ASSERT_NE(find_proxy_entry(config, "b.com"), nullptr);
  EXPECT_EQ(find_proxy_entry(config, "b.com")->forward_domain_name, "https://2.example/");
  EXPECT_EQ(find_proxy_entry(config, "B.com"), nullptr);
  EXPECT_EQ(find_proxy_entry(config, "b.com "), nullptr);
}

struct TargetCase {
  const char *name;
  std::string forward;
  std::string path;
  std::optional<std::string> query;
  std::optional<std::string> expected;
};

void PrintTo(const TargetCase &c, std::ostream *os) {
  *os << c.name;
}

class TargetUrlTest : public ::testing::TestWithParam<TargetCase> {};

TEST_P(TargetUrlTest, ReplacesPathAndQuery) {
  const auto &c = GetParam();
  std::optional<std::string_view> query;
  if (c.query) query = *c.query;
  EXPECT_EQ(build_target_url(c.forward, c.path, query), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TargetUrlTest,
    ::testing::Values(
        TargetCase{"PathAndQuery", "https://1.2.3.4:8443/", "/a/b", "x=1&y=%20",
                   "https://1.2.3.4:8443/a/b?x=1&y=%20"},
        TargetCase{"ForwardQueryDroppedWithoutRequestQuery", "http://up.example/base?k=v", "/p",
                   std::nullopt, "http://up.example/p"},
        TargetCase{"RootPathOnHostOnlyUrl", "https://up.example", "/", std::nullopt,
                   "https://up.example/"},
        TargetCase{"PathKeptAsReceived", "https://up.example:8443/x", "//a/%7e/./b", "q=%zz",
                   "https://up.example:8443//a/%7e/./b?q=%zz"},
        TargetCase{"EmptyQueryKept", "http://up.example/", "/p", "", "http://up.example/p?"},
        TargetCase{"NotAbsolute", "up.example/", "/p", std::nullopt, std::nullopt},
        TargetCase{"NoAuthority", "mailto:someone", "/p", std::nullopt, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ResponseQualifiersTest, RecogniseGzipAndHtml) {
  EXPECT_TRUE(is_gzip_encoding("gzip"));
  EXPECT_TRUE(is_gzip_encoding("gzip, br"));
  EXPECT_FALSE(is_gzip_encoding("gzi"));
  EXPECT_FALSE(is_gzip_encoding("br"));
  EXPECT_FALSE(is_gzip_encoding("x-gzip"));
  EXPECT_TRUE(is_html_content_type("text/html; charset=utf-8"));
  EXPECT_FALSE(is_html_content_type("Text/HTML"));
  EXPECT_FALSE(is_html_content_type("text/htm"));
  EXPECT_FALSE(is_html_content_type("application/json"));
}

}  // namespace
}  // namespace vesk::web_server
