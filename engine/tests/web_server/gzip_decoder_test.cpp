#include "web_server/gzip_decoder.h"

#include <gtest/gtest.h>

#include "gzip_text.h"

namespace vesk::web_server {
namespace {

using test::gzip;

constexpr std::size_t kNoLimit = std::size_t(-1);

TEST(GunzipTest, RestoresTheOriginalText) {
  std::string page = "<html><body>";
  for (int i = 0; i < 20000; ++i) page += "line " + std::to_string(i) + "\n";
  page += "</body></html>";
  EXPECT_EQ(gunzip(gzip(page), kNoLimit).text, page);
  EXPECT_EQ(gunzip(gzip(""), kNoLimit).text, "");
}

TEST(GunzipTest, ReadsConcatenatedMembers) {
  EXPECT_EQ(gunzip(gzip("first ") + gzip("second"), kNoLimit).text, "first second");
}

TEST(GunzipTest, RejectsDataThatIsNotCompleteGzip) {
  const auto compressed = gzip("some text that is long enough to matter");
  EXPECT_EQ(gunzip("plain text, not gzip", kNoLimit).text, std::nullopt);
  EXPECT_EQ(gunzip("", kNoLimit).text, std::nullopt);
  EXPECT_EQ(gunzip(compressed.substr(0, compressed.size() - 5), kNoLimit).text, std::nullopt);
  auto damaged = compressed;
  damaged[damaged.size() - 3] ^= 0x55;  // the length in the trailer
  const auto result = gunzip(damaged, kNoLimit);
  EXPECT_EQ(result.text, std::nullopt);
  EXPECT_FALSE(result.too_large);
}

// A page that decompresses to more than the limit is refused as soon as it
// passes it; one exactly at the limit is not.
TEST(GunzipTest, StopsAtTheLimit) {
  const std::string page(100000, 'a');
  const auto at_limit = gunzip(gzip(page), page.size());
  EXPECT_EQ(at_limit.text, page);
  const auto over = gunzip(gzip(page), page.size() - 1);
  EXPECT_EQ(over.text, std::nullopt);
  EXPECT_TRUE(over.too_large);
}

}  // namespace
}  // namespace vesk::web_server
