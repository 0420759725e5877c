#include "platform/transport/body_source.h"

#include <gtest/gtest.h>

#include "run_coroutine.h"

namespace vesk::transport {
namespace {

// The body of a message without one ends at once for every reader, however
// often it is read or taken, and its pointers are shared without a count.
TEST(EmptyBody, EndsAtOnceForEveryReader) {
  const auto first = empty_body();
  const auto second = empty_body();
  for (const auto &body : {first, second, first}) {
    const BodyChunk chunk = test::run_coroutine(body->read());
    EXPECT_TRUE(chunk.end);
    EXPECT_TRUE(chunk.data.empty());
    EXPECT_FALSE(chunk.error);
    EXPECT_EQ(body->take_whole(), std::string());
  }
  const WholeBody whole = test::run_coroutine(read_whole_body(*second));
  EXPECT_TRUE(whole.data.empty());
  EXPECT_FALSE(whole.error);
  EXPECT_EQ(first.use_count(), 0);
}

}  // namespace
}  // namespace vesk::transport
