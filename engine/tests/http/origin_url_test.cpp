#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/transport/origin_connector.h"

namespace vesk::transport {
namespace {

struct Parsed {
  bool tls;
  std::string host;
  std::string port;
  std::string authority;
  std::string target;
  std::string key;  // what idle connections to the origin are kept under
};

std::optional<Parsed> parsed(std::string_view url) {
  const auto address = parse_origin_url(url);
  if (!address) return std::nullopt;
  return Parsed{address->tls,       address->host,   address->port,
                address->authority, address->target, address->origin_key};
}

void expect_parsed(std::string_view url, const std::optional<Parsed> &expected) {
  const auto got = parsed(url);
  ASSERT_EQ(got.has_value(), expected.has_value()) << url;
  if (!got) return;
  EXPECT_EQ(got->tls, expected->tls) << url;
  EXPECT_EQ(got->host, expected->host) << url;
  EXPECT_EQ(got->port, expected->port) << url;
  EXPECT_EQ(got->authority, expected->authority) << url;
  EXPECT_EQ(got->target, expected->target) << url;
  EXPECT_EQ(got->key, expected->key) << url;
}

// Origins come and go between calls on one thread: each URL is read on its
// own, whatever came before it.
TEST(OriginUrl, ReadsTheOriginAndTargetOfEachUrl) {
  const struct {
    std::string_view url;
    std::optional<Parsed> expected;
  } cases[] = {
      {"https://a.test/x?y=1",
       Parsed{true, "a.test", "443", "a.test", "/x?y=1", "https://a.test:443"}},
      {"https://a.test/other/%E5%8A%A0",
       Parsed{true, "a.test", "443", "a.test", "/other/%E5%8A%A0", "https://a.test:443"}},
      {"https://a.test", Parsed{true, "a.test", "443", "a.test", "/", "https://a.test:443"}},
      {"https://a.test?q=/?",
       Parsed{true, "a.test", "443", "a.test", "/?q=/?", "https://a.test:443"}},
      {"http://127.0.0.1:8080/p;a=b:c@d!$&'()*+,=~-._",
       Parsed{false, "127.0.0.1", "8080", "127.0.0.1:8080", "/p;a=b:c@d!$&'()*+,=~-._",
              "http://127.0.0.1:8080"}},
      {"HTTP://[::1]:81/", Parsed{false, "::1", "81", "[::1]:81", "/", "http://[::1]:81"}},
      {"https://user@b.test:444/z",
       Parsed{true, "b.test", "444", "b.test:444", "/z", "https://b.test:444"}},
      {"https://a.test/x", Parsed{true, "a.test", "443", "a.test", "/x", "https://a.test:443"}},
      {"https://a.test/x#fragment", std::nullopt},
      {"https://a.test/a b", std::nullopt},
      {"https://a.test/%zz", std::nullopt},
      {"https://a.test/%4", std::nullopt},
      {"https://a.test/\"", std::nullopt},
      {"ftp://a.test/", std::nullopt},
      {"https:/a.test/", std::nullopt},
      {"a.test/x", std::nullopt},
      {"https://:443/", std::nullopt},
      {"https://a.test:0/", std::nullopt},
      {"https://a.test:/", std::nullopt},
      {"https://a b.test/", std::nullopt},
      {"https://a.test/%41", Parsed{true, "a.test", "443", "a.test", "/%41", "https://a.test:443"}},
  };
  for (const auto &each : cases) expect_parsed(each.url, each.expected);
  // Once more, in the other order.
  for (auto it = std::rbegin(cases); it != std::rend(cases); ++it) {
    expect_parsed(it->url, it->expected);
  }
}

}  // namespace
}  // namespace vesk::transport
