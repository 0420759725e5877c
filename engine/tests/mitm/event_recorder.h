#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

#include "vesk_engine.h"

namespace vesk::mitm::testing {

// Subscribes to the engine's event stream the way the interface does and
// keeps the texts of the intercepting proxy's events (kind 2) in order.
class EventRecorder {
 public:
  // Registers the recording post function and subscribes the stream.
  static EventRecorder &install();

  // The next proxy event's text, or none after `timeout`.
  std::optional<std::string> next(std::chrono::milliseconds timeout = std::chrono::seconds(20));
  void clear();

 private:
  static bool post(int64_t port, vesk_value *message);

  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<std::string> texts_;
};

}  // namespace vesk::mitm::testing
