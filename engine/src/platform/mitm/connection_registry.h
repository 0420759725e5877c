#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <unordered_set>

#include "platform/mitm/connection_control.h"

namespace vesk::mitm {

// The browser connections of one proxy run, so that a stop can reach them
// and wait for them to end. Thread-safe.
class ConnectionRegistry {
 public:
  std::shared_ptr<ConnectionControl> add(boost::asio::any_io_executor executor);
  void remove(const std::shared_ptr<ConnectionControl> &control);

  void request_stop_all();
  void force_close_all();

  // True once no connection is left; false when `timeout` passed first.
  bool wait_until_empty(std::chrono::milliseconds timeout);

 private:
  std::mutex mutex_;
  std::condition_variable emptied_;
  std::unordered_set<std::shared_ptr<ConnectionControl>> connections_;
  bool stopping_ = false;  // connections that arrive later stop at once
};

}  // namespace vesk::mitm
