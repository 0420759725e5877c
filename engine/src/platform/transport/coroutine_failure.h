#pragma once

#include <exception>

namespace vesk::transport {

// The completion of a spawned coroutine: logs the exception that ended it,
// if any, naming `what` ran ("connection", "HTTP/2 request", ...). Use it
// instead of `detached`, which would swallow the exception unseen.
void log_coroutine_failure(const char *what, std::exception_ptr failure);

// A completion handler for co_spawn that calls log_coroutine_failure.
inline auto logging_completion(const char *what) {
  return [what](std::exception_ptr failure) { log_coroutine_failure(what, failure); };
}

}  // namespace vesk::transport
