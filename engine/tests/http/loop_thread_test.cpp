#include "platform/transport/loop_thread.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace vesk::transport {
namespace {

// A loop thread that is asked to cancel goes on through cancellation points
// (a sleep, a socket call) as if it had never been asked: its asynchronous
// cancel type never applies, as cancellation is off.
TEST(LoopThread, IsNeverCancelled) {
  std::atomic<bool> prepared{false};
  std::atomic<bool> asked{false};
  std::atomic<bool> finished{false};
  std::thread thread([&] {
    prepare_loop_thread();
    prepared = true;
    while (!asked) std::this_thread::yield();
    ::usleep(1000);
    char byte = 0;
    (void)::recv(-1, &byte, 1, MSG_DONTWAIT);
    finished = true;
  });
  while (!prepared) std::this_thread::yield();
  ASSERT_EQ(::pthread_cancel(thread.native_handle()), 0);
  asked = true;
  thread.join();
  EXPECT_TRUE(finished);
}

}  // namespace
}  // namespace vesk::transport
