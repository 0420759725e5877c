#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

#include "vesk_engine.h"

namespace vesk::test {

struct CapturedEvent {
  int64_t kind = 0;
  std::string message;
};

// Subscribes to the engine's event stream, the way the interface does, and
// keeps every event for the test to take in order.
class EventCapture {
 public:
  // Registers the recording post function and subscribes the stream.
  static EventCapture &install();

  // The next event, or none after `timeout`.
  std::optional<CapturedEvent> next(std::chrono::milliseconds timeout = std::chrono::seconds(20));
  // The text of the next event of `kind`; events of other kinds before it
  // are dropped.
  std::optional<std::string> next_text(int64_t kind,
                                       std::chrono::milliseconds timeout = std::chrono::seconds(20));
  // Drops every event that arrived so far.
  void clear();

 private:
  static bool post(int64_t port, vesk_value *message);

  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<CapturedEvent> events_;
};

}  // namespace vesk::test
