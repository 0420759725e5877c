#include "platform/transport/close_on_exec.h"

#include <fcntl.h>

namespace vesk::transport {

void set_close_on_exec(int descriptor) {
  const int flags = ::fcntl(descriptor, F_GETFD);
  if (flags >= 0) ::fcntl(descriptor, F_SETFD, flags | FD_CLOEXEC);
}

}  // namespace vesk::transport
