#include "platform/transport/headers.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/transport/hop_by_hop.h"
#include "platform/transport/wire_format.h"

namespace vesk::transport {
namespace {

TEST(Headers, RepeatedNamesKeepEveryValueInOrder) {
  Headers headers;
  headers.add("Set-Cookie", "a=1");
  headers.add("Content-Type", "text/html");
  headers.add("set-cookie", "b=2");
  EXPECT_EQ(headers.get_all("SET-COOKIE"), (std::vector<std::string>{"a=1", "b=2"}));
  EXPECT_EQ(headers.get("Set-Cookie"), "a=1");
  ASSERT_EQ(headers.size(), 3u);
  EXPECT_EQ(std::next(headers.begin(), 2)->name, "set-cookie");
}

TEST(Headers, LookupIgnoresCaseOfNamesOnly) {
  Headers headers{{"X-Thing", "Value"}};
  EXPECT_TRUE(headers.contains("x-thing"));
  EXPECT_FALSE(headers.contains("x-thin"));
  EXPECT_FALSE(headers.get("Other").has_value());
  EXPECT_EQ(headers.get("X-THING"), "Value");
}

// Letters match in either case; characters a case bit apart that are not
// letters stay different.
TEST(Headers, NamesCompareLettersWithoutCaseOnly) {
  const struct {
    std::string_view a, b;
    bool equal;
  } cases[] = {
      {"Content-Type", "content-type", true}, {"ETAG", "etag", true},
      {"x-a", "x-a", true},                   {"", "", true},
      {"x-a", "x-b", false},                  {"x-a", "x-aa", false},
      {"x@", "x`", false},                    {"x[", "x{", false},
      {"x^", "x~", false},                    {"x-1", "x\r1", false},
  };
  for (const auto &each : cases) {
    EXPECT_EQ(header_name_equals(each.a, each.b), each.equal) << each.a << " / " << each.b;
  }
}

TEST(Headers, SetReplacesAllValuesAtTheFirstPosition) {
  Headers headers{{"A", "1"}, {"Vary", "x"}, {"B", "2"}, {"vary", "y"}};
  headers.set("VARY", "z");
  EXPECT_EQ(headers, (Headers{{"A", "1"}, {"Vary", "z"}, {"B", "2"}}));
  headers.set("C", "3");
  EXPECT_EQ(headers, (Headers{{"A", "1"}, {"Vary", "z"}, {"B", "2"}, {"C", "3"}}));
}

TEST(Headers, RemoveDropsEveryFieldOfTheName) {
  Headers headers{{"Cookie", "a"}, {"Host", "h"}, {"cookie", "b"}};
  EXPECT_EQ(headers.remove("COOKIE"), 2u);
  EXPECT_EQ(headers.remove("Cookie"), 0u);
  EXPECT_EQ(headers, (Headers{{"Host", "h"}}));
}

// What may go on the wire: a token name, a value without line breaks or NUL.
TEST(WireFormat, OnlyTokenNamesAndValuesWithoutBreaksGoOnTheWire) {
  const struct {
    std::string name;
    std::string value;
    bool valid;
  } cases[] = {
      {"Content-Type", "text/html; charset=utf-8", true},
      {"!#$%&'*+-.^_`|~09azAZ", "tab\tand UTF-8 \xc3\xa9", true},
      {"X-Empty", "", true},
      {"", "value", false},
      {"Bad Name", "v", false},
      {"Na:me", "v", false},
      {"\xc3\xa9", "v", false},
      {"X-Split", "a\r\nInjected: 1", false},
      {"X-Split", "a\nb", false},
      {"X-Nul", std::string("a\0b", 3), false},
  };
  for (const auto &each : cases) {
    EXPECT_EQ(is_valid_field(each.name, each.value), each.valid) << each.name << ": " << each.value;
  }
  // Long values are read a word at a time: a stop is found at every place of
  // every word, the last one included, and the other low bytes pass.
  for (std::size_t size = 7; size <= 25; ++size) {
    for (std::size_t at = 0; at < size; ++at) {
      for (const char low : {'\t', '\x0b', '\x0c'}) {
        std::string value(size, 'v');
        value[at] = low;
        EXPECT_TRUE(is_valid_field("X-Long", value)) << size << " " << at;
      }
      for (const char stop : {'\r', '\n', '\0'}) {
        std::string value(size, 'v');
        value[at] = stop;
        EXPECT_FALSE(is_valid_field("X-Long", value)) << size << " " << at << " " << int{stop};
      }
    }
  }
}

// A head keeps its fields' order and leaves out the fields that cannot go on
// the wire; the room asked for a body is there.
TEST(WireFormat, ResponseHeadsCarryTheValidFieldsInOrder) {
  const Headers fields{{"Content-Type", "text/plain"},
                       {"Bad Name", "x"},
                       {"X-Split", "a\r\nInjected: 1"},
                       {"X-Empty", ""},
                       {"content-length", "5"}};
  const std::string head = response_head(11, 200, fields, 100);
  EXPECT_EQ(head,
            "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nX-Empty: \r\n"
            "content-length: 5\r\n\r\n");
  EXPECT_GE(head.capacity(), head.size() + 100);
  EXPECT_EQ(response_head(10, 299, {}), "HTTP/1.0 299 \r\n\r\n");
  EXPECT_EQ(response_head(11, 404, {{"Bad Name", "x"}}), "HTTP/1.1 404 Not Found\r\n\r\n");
}

// The eight names in any case, nothing else, not even names of their lengths.
TEST(HopByHop, KnowsTheEightConnectionFieldsOnly) {
  for (const char *name : {"Connection", "keep-alive", "PROXY-CONNECTION", "Proxy-Authorization",
                           "TE", "Trailer", "transfer-encoding", "Upgrade"}) {
    EXPECT_TRUE(is_hop_by_hop(name)) << name;
  }
  for (const char *name :
       {"", "T", "TF", "Trailers", "Upgrad", "Upgrada", "Connectiom", "keep_alive",
        "Proxy-Connections", "Transfer-Encodinf", "Proxy-Authenticate", "Content-Length", "Host"}) {
    EXPECT_FALSE(is_hop_by_hop(name)) << name;
  }
}

TEST(HopByHop, EndToEndDropsThemAndWhatConnectionNames) {
  const Headers headers{{"Host", "h"},          {"Connection", "close, X-Hop"},
                        {"x-hop", "1"},         {"Keep-Alive", "timeout=5"},
                        {"Accept", "*/*"},      {"Connection", " X-Other "},
                        {"X-Other", "2"},       {"TE", "trailers"},
                        {"Accept", "text/html"}};
  EXPECT_EQ(end_to_end(headers),
            (Headers{{"Host", "h"}, {"Accept", "*/*"}, {"Accept", "text/html"}}));
}

}  // namespace
}  // namespace vesk::transport
