#include "web_server/charset_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vesk::web_server {
namespace {

struct CharsetCase {
  std::string content_type;
  std::optional<std::string> expected;
};

void PrintTo(const CharsetCase &c, std::ostream *os) {
  // CTest test names must not hold ';'.
  std::string text = c.content_type;
  std::replace(text.begin(), text.end(), ';', ',');
  *os << text;
}

class CharsetOfTest : public ::testing::TestWithParam<CharsetCase> {};

TEST_P(CharsetOfTest, FindsTheParameter) {
  EXPECT_EQ(charset_of(GetParam().content_type), GetParam().expected) << GetParam().content_type;
}

INSTANTIATE_TEST_SUITE_P(Cases, CharsetOfTest,
                         ::testing::Values(CharsetCase{"text/html; charset=GBK", "GBK"},
                                           CharsetCase{"text/html;Charset=\"utf-8\"", "utf-8"},
                                           CharsetCase{"text/plain; a=b ; charset=big5 ", "big5"},
                                           CharsetCase{"text/plain", std::nullopt},
                                           CharsetCase{"text/plain; charset=", std::nullopt}));

struct DecodeCase {
  const char *name;
  std::string body;
  std::optional<std::string> charset;
  std::string expected;
};

void PrintTo(const DecodeCase &c, std::ostream *os) {
  *os << c.name;
}

class DecodeToUtf8Test : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeToUtf8Test, DecodesToUtf8Text) {
  const auto &c = GetParam();
  std::optional<std::string_view> charset;
  if (c.charset) charset = *c.charset;
  EXPECT_EQ(decode_to_utf8(c.body, charset), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeToUtf8Test,
    ::testing::Values(
        DecodeCase{"Utf8ByDefault", "\xe4\xb8\xad", std::nullopt, "\xe4\xb8\xad"},
        DecodeCase{"GbkFromCharset", "\xd6\xd0\xce\xc4", "gbk", "\xe4\xb8\xad\xe6\x96\x87"},
        DecodeCase{"Latin1AsWindows1252", "caf\xe9 \x80", "ISO-8859-1", "caf\xc3\xa9 \xe2\x82\xac"},
        DecodeCase{"UnknownCharsetFallsBackToUtf8", "ok\xc3\xa9", "no-such-charset", "ok\xc3\xa9"},
        DecodeCase{"InvalidBytesBecomeReplacement",
                   "a\xff"
                   "b",
                   std::nullopt,
                   "a\xef\xbf\xbd"
                   "b"},
        DecodeCase{"TruncatedSequenceAtTheEnd", "a\xe4\xb8", std::nullopt, "a\xef\xbf\xbd"},
        DecodeCase{"Utf8BomOverridesCharset", "\xef\xbb\xbf\xe4\xb8\xad", "gbk", "\xe4\xb8\xad"},
        DecodeCase{"Utf16LittleEndianBom",
                   std::string("\xff\xfe"
                               "A\0-N",
                               6),
                   std::nullopt, "A\xe4\xb8\xad"},
        DecodeCase{"Utf16BigEndianBom", std::string("\xfe\xff\0A", 4), "utf-8", "A"}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vesk::web_server
