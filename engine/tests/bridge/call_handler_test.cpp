#include "bridge_generated/call_handler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "bridge_generated/message.h"

namespace vesk::bridge {
namespace {

using namespace std::chrono_literals;

// Records replies by port as (action, code, message).
struct Replies {
  struct Entry {
    int64_t action;
    std::string code;
    std::string message;
  };
  std::mutex mutex;
  std::condition_variable arrived;
  std::map<int64_t, std::vector<Entry>> by_port;

  static Replies &instance() {
    static Replies replies;
    return replies;
  }

  static bool post(int64_t port, vesk_value *message) {
    auto &self = instance();
    const auto &items = message->value.as_list;
    Entry entry{items.values[0]->value.as_int64, "", ""};
    if (entry.action == 1) {
      entry.code = items.values[1]->value.as_string;
      entry.message = items.values[2]->value.as_string;
    }
    {
      std::lock_guard lock(self.mutex);
      self.by_port[port].push_back(entry);
    }
    self.arrived.notify_all();
    return true;
  }

  std::vector<Entry> wait(int64_t port, size_t count) {
    std::unique_lock lock(mutex);
    arrived.wait_for(lock, 10s, [&] { return by_port[port].size() >= count; });
    return by_port[port];
  }
};

class CallHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override { set_post_function(&Replies::post); }
};

TEST_F(CallHandlerTest, EachCallGetsExactlyOneReplyWithTheRightCode) {
  struct Case {
    int64_t port;
    Operation operation;
    int64_t action;
    std::string code;
    std::string message;
  };
  std::vector<Case> cases;
  cases.push_back({1, [] { return core::OpResult::success(); }, 0, "", ""});
  cases.push_back({2, [] { return core::OpResult::failure("disk full"); }, 1, "RESULT_ERROR",
                   "disk full"});
  cases.push_back({3, []() -> core::OpResult { throw std::runtime_error("broken file"); }, 1,
                   "PANIC_ERROR", "broken file"});
  cases.push_back({4, []() -> core::OpResult { throw 42; }, 1, "PANIC_ERROR", "unknown failure"});
  for (auto &c : cases) CallHandler::instance().queue(c.port, c.operation);

  for (const auto &c : cases) {
    const auto replies = Replies::instance().wait(c.port, 1);
    ASSERT_EQ(replies.size(), 1u) << "port " << c.port;
    EXPECT_EQ(replies[0].action, c.action);
    EXPECT_EQ(replies[0].code, c.code);
    EXPECT_EQ(replies[0].message, c.message);
  }
}

TEST_F(CallHandlerTest, FailureWhileConvertingIsAPanicReply) {
  call(10, []() -> Operation { throw std::runtime_error("cannot convert"); });
  const auto replies = Replies::instance().wait(10, 1);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].code, "PANIC_ERROR");
  EXPECT_EQ(replies[0].message, "cannot convert");
}

TEST_F(CallHandlerTest, StreamCallGetsNoSuccessReply) {
  std::promise<int64_t> sink_port;
  call_stream(20, [&] { return StreamOperation([&](core::EventSink sink) { sink_port.set_value(sink.port()); }); });
  EXPECT_EQ(sink_port.get_future().get(), 20);
  // A later call on another port proves the worker went on; port 20 stays quiet.
  CallHandler::instance().queue(21, [] { return core::OpResult::success(); });
  Replies::instance().wait(21, 1);
  EXPECT_TRUE(Replies::instance().wait(20, 0).empty());
}

TEST_F(CallHandlerTest, FifthCallWaitsForAFreeWorkerWithoutBlockingItsCaller) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> running{0};
  for (int64_t port = 30; port < 34; ++port) {
    CallHandler::instance().queue(port, [&, released] {
      ++running;
      released.wait();
      return core::OpResult::success();
    });
  }
  for (int i = 0; i < 500 && running < 4; ++i) std::this_thread::sleep_for(2ms);
  ASSERT_EQ(running.load(), 4);

  std::atomic<bool> fifth_started{false};
  CallHandler::instance().queue(34, [&] {
    fifth_started = true;
    return core::OpResult::success();
  });  // returns although every worker is busy
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(fifth_started.load());

  release.set_value();
  EXPECT_EQ(Replies::instance().wait(34, 1).size(), 1u);
  EXPECT_TRUE(fifth_started.load());
  for (int64_t port = 30; port < 34; ++port) EXPECT_EQ(Replies::instance().wait(port, 1).size(), 1u);
}

}  // namespace
}  // namespace vesk::bridge
