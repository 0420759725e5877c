#include "bridge_generated/utf8.h"

#include <gtest/gtest.h>

namespace vesk::bridge {
namespace {

constexpr const char *R = "\xEF\xBF\xBD";  // U+FFFD

TEST(RepairUtf8, ReplacesEachMaximalInvalidSubpart) {
  struct Case {
    std::string input;
    std::string expected;
  };
  const Case cases[] = {
      {"", ""},
      {"plain ascii", "plain ascii"},
      {"\xE5\x8A\xA0\xE9\x80\x9F", "\xE5\x8A\xA0\xE9\x80\x9F"},  // 加速
      {"\xF0\x9F\x9A\x80", "\xF0\x9F\x9A\x80"},                  // four-byte sequence
      {"a\xFF" "b", std::string("a") + R + "b"},
      {"\xC0\xAF", std::string(R) + R},                    // overlong lead bytes
      {"\xE5\x8A", R},                                     // truncated at the end
      {"\xE5\x8A" "x", std::string(R) + "x"},              // truncated mid-text
      {"\xED\xA0\x80", std::string(R) + R + R},            // a surrogate
      {"\xF4\x90\x80\x80", std::string(R) + R + R + R},    // above U+10FFFF
      {"\x80\x80", std::string(R) + R},                    // lone continuation bytes
      {"\xF0\x9F\x9A" "\xE5\x8A\xA0", std::string(R) + "\xE5\x8A\xA0"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(repair_utf8(c.input), c.expected) << "input of " << c.input.size() << " bytes";
  }
}

}  // namespace
}  // namespace vesk::bridge
