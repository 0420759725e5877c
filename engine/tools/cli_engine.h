#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "vesk_engine.h"

namespace vesk::cli {

struct Reply {
  bool ok = false;
  std::string code;
  std::string message;
};

// The command line's side of the engine boundary: registers the post
// function, hands out reply ports, waits for replies and prints events.
class CliEngine {
 public:
  CliEngine();

  int64_t new_port();
  // Blocks until the reply of `port` arrives.
  Reply wait_reply(int64_t port);
  // Subscribes to the event stream; every event is printed as "[kind] text".
  void print_events();

  static wire_uint_8_list *text(const std::string &value);
  static wire_StringList *texts(const std::vector<std::string> &values);

 private:
  static bool post(int64_t port, vesk_value *message);

  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<std::pair<int64_t, Reply>> replies_;
  int64_t next_port_ = 1;
  int64_t event_port_ = 0;
};

}  // namespace vesk::cli
