#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace vesk::http {

// Limits and timeouts of a Server. The defaults suit the local web service.
struct ServerOptions {
  // Worker threads, each with its own event loop; 0 means one per logical
  // processor.
  std::size_t worker_threads = 0;
  // Time a client has to send a complete request head once it started one,
  // and to finish the TLS handshake (against slow-header attacks).
  std::chrono::milliseconds header_read_timeout = std::chrono::seconds(10);
  // Time an idle keep-alive connection (HTTP/1 between requests, HTTP/2
  // without open streams) stays open.
  std::chrono::milliseconds idle_timeout = std::chrono::seconds(30);
  // Time a handler waits for the next piece of a request body.
  std::chrono::milliseconds body_read_timeout = std::chrono::seconds(60);
  // Time the client has to take each part of an answer.
  std::chrono::milliseconds write_timeout = std::chrono::seconds(60);
  // How long running requests may go on after a graceful stop.
  std::chrono::milliseconds graceful_timeout = std::chrono::seconds(30);
  // The largest request head (request line and header fields) accepted;
  // larger heads are answered with 431 and the connection is closed.
  std::size_t max_header_bytes = 64 * 1024;
  // HTTP/2 streams a client may have open at once on one connection.
  std::uint32_t max_concurrent_streams = 100;
  // Listen backlog of every bound port.
  int backlog = 1024;
};

}  // namespace vesk::http
