#include "platform/http/close_on_exec.h"

#include <fcntl.h>

namespace vesk::http {

void set_close_on_exec(int descriptor) {
  const int flags = ::fcntl(descriptor, F_GETFD);
  if (flags >= 0) ::fcntl(descriptor, F_SETFD, flags | FD_CLOEXEC);
}

}  // namespace vesk::http
