#include "platform/transport/warm_ring.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace vesk::transport {
namespace {

// Each object that turns warm past the ring's size hands back the one that
// turned warm longest ago, while it lives; one that is gone hands back none.
TEST(WarmRing, HandsBackTheObjectThatTurnedWarmLongestAgo) {
  WarmRing<int, 3> ring;
  std::vector<std::shared_ptr<int>> objects;
  for (int i = 0; i < 6; ++i) objects.push_back(std::make_shared<int>(i));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ring.enter(objects[i]), nullptr) << i;
  EXPECT_EQ(ring.enter(objects[3]), objects[0]);
  EXPECT_EQ(ring.enter(objects[4]), objects[1]);
  objects[2].reset();
  EXPECT_EQ(ring.enter(objects[5]), nullptr);
  EXPECT_EQ(ring.enter(objects[0]), objects[3]);
}

}  // namespace
}  // namespace vesk::transport
