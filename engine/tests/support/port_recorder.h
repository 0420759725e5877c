#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "vesk_engine.h"

namespace vesk::testing {

// A deep copy of one posted message.
struct Value {
  std::variant<std::monostate, bool, int64_t, std::string, std::vector<Value>> data;

  bool is_null() const { return std::holds_alternative<std::monostate>(data); }
  int64_t as_int() const { return std::get<int64_t>(data); }
  const std::string &as_string() const { return std::get<std::string>(data); }
  const std::vector<Value> &as_list() const { return std::get<std::vector<Value>>(data); }
};

// A decoded reply: success, or an error with its code and message.
struct Reply {
  bool ok = false;
  std::string code;
  std::string message;
};

struct Event {
  int64_t kind = 0;
  std::string message;
};

// Plays the interface's side of the boundary: registers a post function that
// copies every message into a queue per port, the way the interface hands
// them to its event loop.
class PortRecorder {
 public:
  static PortRecorder &instance();

  // Registers the recording post function with the engine.
  void install();
  int64_t new_port();

  // The next message of `port`, or nothing after `timeout`.
  std::optional<Value> next(int64_t port, std::chrono::milliseconds timeout);
  // Waits for a message and decodes it as a reply; fails the test on a
  // malformed one.
  std::optional<Reply> next_reply(int64_t port,
                                  std::chrono::milliseconds timeout = std::chrono::seconds(10));
  std::optional<Event> next_event(int64_t port,
                                  std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Messages that arrived and were not taken yet.
  size_t pending(int64_t port);

 private:
  static bool post(int64_t port, vesk_value *message);

  std::mutex mutex_;
  std::condition_variable arrived_;
  std::map<int64_t, std::deque<Value>> queues_;
  int64_t next_port_ = 1000;
};

// Boundary records filled from C++ values, ready to be handed to a call.
wire_uint_8_list *wire_text(const std::string &text);
wire_StringList *wire_texts(const std::vector<std::string> &texts);

}  // namespace vesk::testing
