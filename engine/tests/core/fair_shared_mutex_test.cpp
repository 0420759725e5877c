#include "core/fair_shared_mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <shared_mutex>
#include <thread>

namespace vesk::core {
namespace {

using namespace std::chrono_literals;

// Waits until `condition` holds; the threads under test need a moment to
// reach their lock calls.
template <class Condition>
bool eventually(Condition condition) {
  for (int i = 0; i < 500; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(2ms);
  }
  return false;
}

TEST(FairSharedMutex, ReadersShareTheLock) {
  FairSharedMutex mutex;
  std::shared_lock first(mutex);
  auto second = std::async(std::launch::async, [&] {
    std::shared_lock lock(mutex);
    return true;
  });
  EXPECT_EQ(second.wait_for(5s), std::future_status::ready);
}

TEST(FairSharedMutex, WaitingWriterHoldsBackNewReaders) {
  FairSharedMutex mutex;
  std::atomic<int> order{0};
  std::atomic<int> writer_turn{0}, late_reader_turn{0};
  std::atomic<bool> writer_waiting{false};

  auto first_reader = std::make_unique<std::shared_lock<FairSharedMutex>>(mutex);
  std::thread writer([&] {
    writer_waiting = true;
    std::unique_lock lock(mutex);
    writer_turn = ++order;
  });
  ASSERT_TRUE(eventually([&] { return writer_waiting.load(); }));
  std::this_thread::sleep_for(20ms);  // let the writer block inside lock()

  std::thread late_reader([&] {
    std::shared_lock lock(mutex);
    late_reader_turn = ++order;
  });
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(late_reader_turn.load(), 0) << "a new reader overtook the waiting writer";
  EXPECT_EQ(writer_turn.load(), 0);

  first_reader.reset();
  writer.join();
  late_reader.join();
  EXPECT_EQ(writer_turn.load(), 1);
  EXPECT_EQ(late_reader_turn.load(), 2);
}

TEST(FairSharedMutex, WriterExcludesReaders) {
  FairSharedMutex mutex;
  std::atomic<bool> read{false};
  std::unique_lock writer(mutex);
  std::thread reader([&] {
    std::shared_lock lock(mutex);
    read = true;
  });
  std::this_thread::sleep_for(30ms);
  EXPECT_FALSE(read.load());
  writer.unlock();
  reader.join();
  EXPECT_TRUE(read.load());
}

}  // namespace
}  // namespace vesk::core
