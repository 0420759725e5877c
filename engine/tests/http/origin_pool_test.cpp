#include "platform/transport/origin_pool.h"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/this_coro.hpp>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace vesk {
namespace {

using namespace std::chrono_literals;

// A connection that is always open and never stale; the pool only keeps it.
class IdleConnection final : public transport::OriginConnection {
 public:
  explicit IdleConnection(std::string key) { origin_key = std::move(key); }

  bool start_write(std::string_view, boost::system::error_code &) override { return true; }
  boost::asio::awaitable<transport::WriteResult> finish_write() override {
    co_return transport::WriteResult();
  }
  boost::asio::awaitable<boost::system::error_code> read_header(transport::ResponseParser &,
                                                                std::size_t) override {
    co_return boost::system::error_code();
  }
  boost::asio::awaitable<boost::system::error_code> read_some(transport::ResponseParser &,
                                                              std::size_t) override {
    co_return boost::system::error_code();
  }
  bool has_bytes_at_hand(std::size_t) const override { return false; }
  void read_record_by_record(bool) override {}
  void expires_after(std::chrono::milliseconds) override {}
  bool is_open() const override { return true; }
  bool stale() const override { return false; }
  void shed_buffers() override { ++sheds; }

  int sheds = 0;

  // Room to read into, and bytes read that no answer has taken yet.
  void hold(std::size_t room, std::size_t unread = 0) {
    buffer_.reserve(room);
    buffer_.commit(unread);
  }
  std::size_t room() const { return buffer_.capacity(); }
};

// Each loop has a pool of its own, also a loop made where an earlier one
// was (a thread remembers the pool it found last).
TEST(OriginPool, ALoopMadeWhereAnotherWasGetsItsOwnPool) {
  std::optional<boost::asio::io_context> loop;
  // Taken from the heap each time a pool goes, so that the next pool is
  // made elsewhere.
  std::vector<std::unique_ptr<char[]>> where_pools_were;
  for (int i = 0; i < 3; ++i) {
    loop.emplace();
    transport::OriginPool &pool = transport::OriginPool::of(loop->get_executor());
    EXPECT_EQ(&pool, &boost::asio::use_service<transport::OriginPool>(*loop));
    EXPECT_EQ(&transport::OriginPool::of(loop->get_executor()), &pool);
    loop.reset();
    where_pools_were.emplace_back(new char[sizeof(transport::OriginPool)]);
  }
}

// An origin whose idle connections are all in use keeps its place in the
// pool; capping the pool passes over it instead of reading from it.
TEST(OriginPool, CapsTheTotalPastAnOriginWithNoIdleConnection) {
  boost::asio::io_context loop;
  auto &pool = transport::OriginPool::of(loop.get_executor());
  transport::OriginPoolLimits limits;
  limits.per_origin = 1;
  limits.total = 1;
  limits.lifetime = 10s;

  pool.give_back(std::make_shared<IdleConnection>("http://a:80"), limits, loop.get_executor());
  const auto in_use = pool.take("http://a:80", false);
  ASSERT_NE(in_use, nullptr);
  const auto b = std::make_shared<IdleConnection>("http://b:80");
  const auto c = std::make_shared<IdleConnection>("http://c:80");
  pool.give_back(b, limits, loop.get_executor());
  pool.give_back(c, limits, loop.get_executor());

  EXPECT_EQ(pool.idle_count(), 1u);
  EXPECT_EQ(pool.take("http://b:80", false), nullptr);
  EXPECT_EQ(pool.take("http://c:80", false), c);
  EXPECT_EQ(pool.take("http://a:80", false), nullptr);
  pool.give_back(in_use, limits, loop.get_executor());
  EXPECT_EQ(pool.take("http://a:80", false), in_use);
}

// A loop's pool whose idle connections live long, for the tests of which of
// them keep their buffers.
class WarmIdlePool : public ::testing::Test {
 protected:
  static constexpr std::size_t kWarm = transport::OriginPool::kWarmIdle;

  WarmIdlePool() { limits_.lifetime = 10s; }

  void give_back(std::shared_ptr<transport::OriginConnection> connection) {
    pool_.give_back(std::move(connection), limits_, loop_.get_executor());
  }
  std::shared_ptr<transport::OriginConnection> take(const std::string &key) {
    return pool_.take(key, false);
  }

 private:
  boost::asio::io_context loop_;
  transport::OriginPool &pool_ = transport::OriginPool::of(loop_.get_executor());
  transport::OriginPoolLimits limits_;
};

// A connection that goes cold, past the warm idle ones, leaves its read
// buffer to the next connection taken that has none, unless bytes wait in it.
TEST_F(WarmIdlePool, PassesTheReadBufferOfAColdConnectionOn) {
  const auto give_back_warm = [&](const std::string &key) {
    for (std::size_t i = 0; i < kWarm; ++i) give_back(std::make_shared<IdleConnection>(key));
  };
  const auto first = std::make_shared<IdleConnection>("http://a:80");
  first->hold(4096);
  give_back(first);
  EXPECT_GE(first->room(), 4096u) << "warm: keeps its buffer";
  give_back_warm("http://a:80");
  EXPECT_EQ(first->room(), 0u) << "cold: gave it up";
  const auto taken = take("http://a:80");
  ASSERT_NE(taken, first);
  EXPECT_GE(std::static_pointer_cast<IdleConnection>(taken)->room(), 4096u);

  const auto unread = std::make_shared<IdleConnection>("http://b:80");
  unread->hold(4096, 10);
  give_back(unread);
  give_back_warm("http://b:80");
  EXPECT_GE(unread->room(), 4096u);
}

TEST(OriginPool, LetsTheReadBuffersGoWithTheLastIdleConnection) {
  boost::asio::io_context loop;
  auto &pool = transport::OriginPool::of(loop.get_executor());
  transport::OriginPoolLimits limits;
  limits.lifetime = 1ms;
  const auto swept = std::make_shared<IdleConnection>("http://a:80");
  swept->hold(4096);
  pool.give_back(swept, limits, loop.get_executor());
  loop.run();  // until the sweep
  ASSERT_EQ(pool.idle_count(), 0u);

  limits.lifetime = 10s;
  const auto later = std::make_shared<IdleConnection>("http://a:80");
  pool.give_back(later, limits, loop.get_executor());
  ASSERT_EQ(pool.take("http://a:80", false), later);
  EXPECT_EQ(later->room(), 0u);
}

// The idle connections given back last, taken first, keep their buffers; the
// ones past them let theirs go.
TEST_F(WarmIdlePool, OnlyTheWarmIdleConnectionsKeepTheirBuffers) {
  std::vector<std::shared_ptr<IdleConnection>> idle;
  for (std::size_t i = 0; i < kWarm + 4; ++i) {
    idle.push_back(std::make_shared<IdleConnection>("http://a:80"));
    give_back(idle.back());
  }
  // The warm ones go out and come back, as the requests of a busy loop do.
  for (int round = 0; round < 3; ++round) {
    std::vector<std::shared_ptr<transport::OriginConnection>> busy;
    for (std::size_t i = 0; i < kWarm; ++i) busy.push_back(take("http://a:80"));
    for (auto &connection : busy) give_back(connection);
  }
  for (std::size_t i = 0; i < idle.size(); ++i) {
    EXPECT_EQ(idle[i]->sheds != 0, i < 4) << "connection " << i;
  }
}

// What a request waiting for room to open a connection ends up with.
struct RoomWait {
  bool done = false;
  std::shared_ptr<transport::OriginConnection> idle;
};

void wait_for_room(boost::asio::io_context &loop, const transport::OriginPoolLimits &limits,
                   RoomWait &wait) {
  boost::asio::co_spawn(
      loop,
      [&]() -> boost::asio::awaitable<void> {
        auto &pool = transport::OriginPool::of(co_await boost::asio::this_coro::executor);
        wait.idle = co_await pool.wait_for_room("http://a:80", limits, false);
        wait.done = true;
      },
      boost::asio::detached);
}

transport::OriginPoolLimits room_limits(std::size_t open_per_origin,
                                        std::chrono::milliseconds room_wait) {
  transport::OriginPoolLimits limits;
  limits.open_per_origin = open_per_origin;
  limits.room_wait = room_wait;
  return limits;
}

// Runs what is ready on the loop, without waiting for timers.
void settle(boost::asio::io_context &loop) {
  loop.restart();
  loop.poll();
}

// At the limit, a request waits until a connection comes back (and gets
// it, before any request that asks meanwhile) or one closes (and may open
// its own); below it, it does not wait.
TEST(OriginPool, ARequestWaitsForRoomAtTheOriginsLimitOfOpenConnections) {
  boost::asio::io_context loop;
  auto &pool = transport::OriginPool::of(loop.get_executor());
  const auto limits = room_limits(2, 10s);
  auto busy = std::make_shared<IdleConnection>("http://a:80");
  busy->slot = pool.count_open("http://a:80");
  std::optional<transport::OpenConnectionSlot> opening = pool.count_open("http://a:80");

  RoomWait first, second;
  wait_for_room(loop, limits, first);
  wait_for_room(loop, limits, second);
  settle(loop);
  EXPECT_FALSE(first.done);

  pool.give_back(busy, limits, loop.get_executor());
  EXPECT_EQ(pool.take("http://a:80", false), nullptr);
  settle(loop);
  EXPECT_TRUE(first.done);
  EXPECT_EQ(first.idle, busy);
  EXPECT_FALSE(second.done);

  opening.reset();  // its connection failed to open
  settle(loop);
  EXPECT_TRUE(second.done);
  EXPECT_EQ(second.idle, nullptr);

  RoomWait below;
  wait_for_room(loop, limits, below);
  settle(loop);
  EXPECT_TRUE(below.done);
}

// The limit holds a request up for room_wait at most, and not at all once
// the pool is closed (its server stops).
TEST(OriginPool, TheLimitOfOpenConnectionsDelaysARequestAtMostForItsWait) {
  boost::asio::io_context loop;
  auto &pool = transport::OriginPool::of(loop.get_executor());
  auto limits = room_limits(1, 50ms);
  const transport::OpenConnectionSlot held = pool.count_open("http://a:80");

  RoomWait timed_out, closing;
  wait_for_room(loop, limits, timed_out);
  loop.run_for(1s);
  EXPECT_TRUE(timed_out.done);

  limits.room_wait = 10s;
  wait_for_room(loop, limits, closing);
  settle(loop);
  EXPECT_FALSE(closing.done);
  transport::OriginPool::close_all_of(loop);
  settle(loop);
  EXPECT_TRUE(closing.done);
}

}  // namespace
}  // namespace vesk
