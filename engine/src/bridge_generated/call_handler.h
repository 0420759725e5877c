#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "bridge_generated/message.h"
#include "bridge_generated/worker_pool.h"
#include "core/event.h"
#include "core/op_result.h"

namespace vesk::bridge {

// An engine operation with its arguments already converted.
using Operation = std::function<core::OpResult()>;
// The operation of a stream-mode call: it gets the sink bound to the call's port.
using StreamOperation = std::function<void(core::EventSink)>;

// Runs operations on a pool of 4 worker threads and answers each call with
// exactly one reply: success, RESULT_ERROR for a returned error, PANIC_ERROR
// for anything thrown.
class CallHandler {
 public:
  static constexpr size_t kWorkers = 4;

  // Created on first use and kept for the life of the process.
  static CallHandler &instance();

  void queue(int64_t port, Operation operation);
  void queue_stream(int64_t port, StreamOperation operation);

 private:
  CallHandler() : pool_(kWorkers) {}

  WorkerPool pool_;
};

// The text of the exception being handled, for a PANIC_ERROR reply.
std::string describe_current_exception();

// The guard of an exported call: on the caller's thread, converts the
// arguments and queues the operation that `convert` returns. A failure while
// converting is answered with a PANIC_ERROR reply. Never throws.
template <class Convert>
void call(int64_t port, Convert &&convert) noexcept {
  try {
    auto &handler = CallHandler::instance();
    handler.queue(port, convert());
  } catch (...) {
    post_error(port, kPanicError, describe_current_exception());
  }
}

template <class Convert>
void call_stream(int64_t port, Convert &&convert) noexcept {
  try {
    auto &handler = CallHandler::instance();
    handler.queue_stream(port, convert());
  } catch (...) {
    post_error(port, kPanicError, describe_current_exception());
  }
}

}  // namespace vesk::bridge
