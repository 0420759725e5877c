#pragma once

namespace vesk::transport {

// Marks a socket so that child processes started by anyone in this process
// do not inherit it (a listening socket inherited by a long-lived child
// would keep its port taken after the server stopped).
void set_close_on_exec(int descriptor);

}  // namespace vesk::transport
