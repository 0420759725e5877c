#include "web_server/gzip_decoder.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace vesk::web_server {
namespace {

std::string gzip(const std::string &text) {
  z_stream stream{};
  deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string output(deflateBound(&stream, text.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef *>(output.data());
  stream.avail_out = static_cast<uInt>(output.size());
  deflate(&stream, Z_FINISH);
  output.resize(stream.total_out);
  deflateEnd(&stream);
  return output;
}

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
