#include "web_server/gzip_decoder.h"

#include <gtest/gtest.h>

#include "gzip_text.h"

namespace vesk::web_server {
namespace {

using test::gzip;

TEST(GunzipTest, RestoresTheOriginalText) {
  std::string page = "<html><body>";
  for (int i = 0; i < 20000; ++i) page += "line " + std::to_string(i) + "\n";
  page += "</body></html>";
  EXPECT_EQ(gunzip(gzip(page)), page);
  EXPECT_EQ(gunzip(gzip("")), "");
}

TEST(GunzipTest, ReadsConcatenatedMembers) {
  EXPECT_EQ(gunzip(gzip("first ") + gzip("second")), "first second");
}

TEST(GunzipTest, RejectsDataThatIsNotCompleteGzip) {
  const auto compressed = gzip("some text that is long enough to matter");
  EXPECT_EQ(gunzip("plain text, not gzip"), std::nullopt);
  EXPECT_EQ(gunzip(""), std::nullopt);
  EXPECT_EQ(gunzip(compressed.substr(0, compressed.size() - 5)), std::nullopt);
  auto damaged = compressed;
  damaged[damaged.size() - 3] ^= 0x55;  // the length in the trailer
  EXPECT_EQ(gunzip(damaged), std::nullopt);
}

}  // namespace
}  // namespace vesk::web_server
