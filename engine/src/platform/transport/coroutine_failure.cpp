#include "platform/transport/coroutine_failure.h"

#include "core/logger.h"

namespace vesk::transport {

void log_coroutine_failure(const char *what, std::exception_ptr failure) {
  if (!failure) return;
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception &e) {
    core::engine_log().error("{} ended by an unexpected error: {}", what, e.what());
  } catch (...) {
    core::engine_log().error("{} ended by an unknown exception", what);
  }
}

}  // namespace vesk::transport
