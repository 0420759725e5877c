#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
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
  // The text of the first event of `kind` seen so far, if any.
  std::optional<std::string> first_event(int64_t kind);

  static wire_uint_8_list *text(const std::string &value);
  static wire_StringList *texts(const std::vector<std::string> &values);

 private:
  static bool post(int64_t port, vesk_value *message);
  const std::string *first_event_locked(int64_t kind) const;

  // Whether the first event of `kind` is kept already: a busy service posts
  // an event per request from every worker, which then takes no lock.
  bool seen_already(int64_t kind) const;

  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<std::pair<int64_t, Reply>> replies_;
  int64_t next_port_ = 1;
  std::atomic<int64_t> event_port_{0};
  std::vector<std::pair<int64_t, std::string>> first_events_;
  // Bit k: the first event of kind k (below 64) is in first_events_.
  std::atomic<std::uint64_t> seen_kinds_{0};
};

}  // namespace vesk::cli
