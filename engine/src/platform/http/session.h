#pragma once

namespace vesk::http {

// A client connection as its worker sees it during a stop.
class Session {
 public:
  virtual ~Session() = default;

  // Take no new request: close when idle, let running requests finish
  // (HTTP/2: send GOAWAY).
  virtual void shutdown_gracefully() = 0;

  // Close the connection now.
  virtual void close() = 0;
};

}  // namespace vesk::http
