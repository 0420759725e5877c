#pragma once

#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <cstddef>
#include <memory>

#include "platform/http/upstream_message.h"
#include "platform/transport/deadlines.h"

namespace vesk::http {

struct UpstreamClientOptions {
  // Follow 301, 302, 303, 307 and 308 answers with a GET of the Location,
  // up to `max_redirects` times. Only requests without a body follow them.
  bool follow_redirects = false;
  int max_redirects = 10;
  // Name lookup, connect and TLS handshake, the answer's head and each
  // read and write of a body.
  transport::Deadlines deadlines;
  // The largest answer body read; larger ones fail.
  std::size_t max_body_bytes = 512 * 1024 * 1024;
};

// An asynchronous HTTP/1.1 client for http:// and https:// URLs.
//
// TLS: SNI with the URL's host, certificates verified against the system's
// trusted roots (OpenSSL's default paths, so SSL_CERT_FILE and SSL_CERT_DIR
// apply) and the URL's host name.
//
// Connections are kept alive and reused per origin (scheme, host, port).
// The pool belongs to the event loop that runs the request, so connections
// never cross threads and end with their loop. A request that fails on a
// reused connection before any body byte was taken from its body source is
// sent once more on a new connection.
//
// Copies share one pool and one TLS context; one client may serve the
// coroutines of many threads at once.
class UpstreamClient {
 public:
  explicit UpstreamClient(UpstreamClientOptions options = {});

  // Sends `request` and reads the whole answer. Runs on the calling
  // coroutine's executor. Failures are values, never exceptions.
  boost::asio::awaitable<UpstreamResult> send(UpstreamRequest request) const;

 private:
  struct Shared;
  std::shared_ptr<const Shared> shared_;
};

}  // namespace vesk::http
