#include "web_server/proxy_route_rules.h"

#include <gtest/gtest.h>

namespace vesk::web_server {
namespace {

TEST(ParseQueryPairsTest, SplitsOnAmpersandAndEquals) {
  const auto pairs = parse_query_pairs("a=1&url=x=y&a=2&flag&empty=");
  EXPECT_EQ(pairs, (std::map<std::string, std::string>{{"a", "2"}, {"url", "x"}, {"empty", ""}}));
  EXPECT_TRUE(parse_query_pairs("").empty());
}

struct TargetCase {
  const char *name;
  std::string query;
  std::optional<std::string> url;
  std::string domain;
};

void PrintTo(const TargetCase &c, std::ostream *os) {
  *os << c.name;
}

class ProxyTargetTest : public ::testing::TestWithParam<TargetCase> {};

TEST_P(ProxyTargetTest, DecodesAndNormalisesTheUrl) {
  const auto &c = GetParam();
  const auto target = parse_proxy_target(c.query);
  EXPECT_EQ(target.url, c.url) << target.error;
  if (c.url) {
    EXPECT_EQ(target.domain, c.domain);
  } else {
    EXPECT_FALSE(target.error.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProxyTargetTest,
    ::testing::Values(
        TargetCase{"PercentEncoded", "url=https%3A%2F%2Fstore.example.com%2Fapp%3Fid%3D1",
                   "https://store.example.com/app?id=1", "store.example.com"},
        TargetCase{"NormalisedHostPortAndPath", "url=HTTPS://Store.Example.COM:443",
                   "https://store.example.com/", "store.example.com"},
        TargetCase{"NonDefaultPortKept", "url=http://a.example:8080/x", "http://a.example:8080/x",
                   "a.example"},
        TargetCase{"IpAddressHasNoDomain", "url=http://127.0.0.1:9/", "http://127.0.0.1:9/", ""},
        TargetCase{"PlusStaysPlus", "url=http%3A%2F%2Fa.example%2Fa+b%3Fq%3D1",
                   "http://a.example/a+b?q=1", "a.example"},
        TargetCase{"ValueEndsAtASecondEquals", "url=http://a.example/?q=1", "http://a.example/?q",
                   "a.example"},
        TargetCase{"NoUrl", "x=1", std::nullopt, ""},
        TargetCase{"NotAbsolute", "url=%2Frelative", std::nullopt, ""},
        TargetCase{"NotUtf8", "url=http%3A%2F%2Fa%FF.example%2F", std::nullopt, ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ProxyOriginTest, AllowsOnlyOwnPages) {
  const std::vector<ProxyDomainInfo> config{{"https://up/", "store.example.com", 443}};
  const std::string_view service_host = "local.test";
  EXPECT_TRUE(is_allowed_proxy_origin(std::nullopt, config, service_host));
  EXPECT_TRUE(is_allowed_proxy_origin("https://store.example.com", config, service_host));
  EXPECT_TRUE(is_allowed_proxy_origin("https://local.test", config, service_host));
  EXPECT_FALSE(is_allowed_proxy_origin("http://store.example.com", config, service_host));
  EXPECT_FALSE(is_allowed_proxy_origin("https://evil.example", config, service_host));
  EXPECT_FALSE(is_allowed_proxy_origin("null", config, service_host));
}

TEST(ProxiedDomainTest, ComparesWithConfiguredHosts) {
  const std::vector<ProxyDomainInfo> config{{"https://up/", "store.example.com", 443}};
  EXPECT_TRUE(is_proxied_domain(config, "store.example.com"));
  EXPECT_FALSE(is_proxied_domain(config, "example.com"));
  EXPECT_FALSE(is_proxied_domain(config, ""));
}

}  // namespace
}  // namespace vesk::web_server
