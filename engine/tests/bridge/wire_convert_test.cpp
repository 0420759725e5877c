#include "bridge_generated/wire_convert.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vesk::bridge {
namespace {

wire_uint_8_list *text_record(std::string_view text) {
  auto *list = allocate_uint_8_list(static_cast<int32_t>(text.size()));
  if (!text.empty()) std::memcpy(list->ptr, text.data(), text.size());
  return list;
}

TEST(WireAllocation, RecordsStartZeroed) {
  auto *bytes = allocate_uint_8_list(3);
  ASSERT_EQ(bytes->len, 3);
  EXPECT_EQ(bytes->ptr[0] | bytes->ptr[1] | bytes->ptr[2], 0);
  EXPECT_EQ(take_text(bytes), std::string(3, '\0'));

  auto *infos = allocate_proxy_domain_info_list(2);
  ASSERT_EQ(infos->len, 2);
  EXPECT_EQ(infos->ptr[1].host, nullptr);
  EXPECT_EQ(infos->ptr[1].forward_domain_name, nullptr);
  EXPECT_EQ(infos->ptr[1].port, 0);
  infos->ptr[0].host = text_record("a");
  infos->ptr[1].host = text_record("b");
  infos->ptr[0].forward_domain_name = text_record("https://1.2.3.4/");
  infos->ptr[1].forward_domain_name = text_record("");
  take_proxy_domain_infos(infos);
}

TEST(WireAllocation, ZeroLengthHasNoBufferAndNegativeLengthNoRecord) {
  auto *empty = allocate_string_list(0);
  EXPECT_EQ(empty->ptr, nullptr);
  EXPECT_TRUE(take_string_list(empty).empty());
  EXPECT_EQ(allocate_uint_8_list(-1), nullptr);
  EXPECT_EQ(allocate_script_entity_list(-5), nullptr);
}

TEST(WireConversion, TextsAreRepairedAndRecordsConvertInOrder) {
  EXPECT_EQ(take_text(text_record("")), "");
  EXPECT_EQ(take_text(text_record("a\xFF")), "a\xEF\xBF\xBD");

  auto *names = allocate_string_list(2);
  names->ptr[0] = text_record("steamcommunity.com");
  names->ptr[1] = text_record("*.steampowered.com");
  EXPECT_EQ(take_string_list(names),
            (std::vector<std::string>{"steamcommunity.com", "*.steampowered.com"}));

  auto *infos = allocate_proxy_domain_info_list(1);
  infos->ptr[0] = {text_record("https://104.1.2.3/"), text_record("store.steampowered.com"), 443};
  EXPECT_EQ(take_proxy_domain_infos(infos),
            (std::vector<web_server::ProxyDomainInfo>{
                {"https://104.1.2.3/", "store.steampowered.com", 443}}));

  auto *scripts = allocate_script_entity_list(2);
  scripts->ptr[0].script_path = text_record("/s/base.js");
  scripts->ptr[1].script_path = text_record("/s/\xE5\x8A\xA0.js");
  EXPECT_EQ(take_script_entities(scripts),
            (std::vector<web_server::ScriptEntity>{{"/s/base.js"}, {"/s/\xE5\x8A\xA0.js"}}));
}

}  // namespace
}  // namespace vesk::bridge
