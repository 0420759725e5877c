#include "bridge_generated/call_handler.h"

#include <exception>

#include "bridge_generated/message.h"

namespace vesk::bridge {

CallHandler &CallHandler::instance() {
  // Never destroyed: its workers run until the process ends.
  static CallHandler *handler = new CallHandler;
  return *handler;
}

std::string describe_current_exception() {
  try {
    throw;
  } catch (const std::exception &error) {
    return error.what();
  } catch (...) {
    return "unknown failure";
  }
}

void CallHandler::queue(int64_t port, Operation operation) {
  pool_.submit([port, operation = std::move(operation)]() noexcept {
    try {
      const core::OpResult result = operation();
      if (result.ok()) {
        post_success(port);
      } else {
        post_error(port, kResultError, result.error());
      }
    } catch (...) {
      post_error(port, kPanicError, describe_current_exception());
    }
  });
}

void CallHandler::queue_stream(int64_t port, StreamOperation operation) {
  pool_.submit([port, operation = std::move(operation)]() noexcept {
    try {
      operation(core::EventSink(port, &post_stream_item));
    } catch (...) {
      post_error(port, kPanicError, describe_current_exception());
    }
  });
}

}  // namespace vesk::bridge
