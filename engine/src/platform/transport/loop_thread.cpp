#include "platform/transport/loop_thread.h"

#include <pthread.h>

namespace vesk::transport {

void prepare_loop_thread() noexcept {
  // Off first: the asynchronous type must never apply to a thread that
  // could be cancelled.
  int previous = 0;
  (void)pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &previous);
  (void)pthread_setcanceltype(PTHREAD_CANCEL_ASYNCHRONOUS, &previous);
}

}  // namespace vesk::transport
