#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/transport/deadlines.h"

namespace vesk::http {

// Limits and timeouts of a Server. The defaults suit the local web service.
struct ServerOptions {
  // Worker threads, each with its own event loop; 0 means one per logical
  // processor.
  std::size_t worker_threads = 0;
  // Every wait on a client: TLS handshake, request head, body reads and
  // writes, idle keep-alive, graceful stop.
  transport::Deadlines deadlines;
  // The largest request head (request line and header fields) accepted;
  // larger heads are answered with 431 and the connection is closed.
  std::size_t max_header_bytes = 64 * 1024;
  // HTTP/2 streams a client may have open at once on one connection.
  std::uint32_t max_concurrent_streams = 100;
  // Listen backlog of every bound port.
  int backlog = 1024;
  // Connections each listener keeps open at once; further clients wait in
  // the backlog. 0: transport::connection_limit_per_listener().
  std::size_t max_connections_per_listener = 0;
};

}  // namespace vesk::http
