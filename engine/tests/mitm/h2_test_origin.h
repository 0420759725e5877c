#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "platform/http/server.h"

namespace vesk::mitm::testing {

// What the HTTP/2 test origin saw, shared with its handlers on every worker.
struct H2OriginLog {
  std::mutex mutex;
  std::set<std::string> peers;  // one per connection: "address:port"
  std::size_t requests = 0;
  std::size_t http2_requests = 0;
  std::atomic<int> in_flight{0};
  std::atomic<int> most_in_flight{0};
};

// A TLS origin on 127.0.0.1 that speaks HTTP/2 (and HTTP/1.1) by ALPN: our
// own server framework with the proxy tests' origin certificate (trusted
// through SSL_CERT_FILE). Answers with the http tests' echo handler (which
// reports the version it saw and the body's size and checksum; "/big" is
// about 5 MiB), plus:
//   /slow        answers "slow done" after 300 ms (for overlapping requests)
//   /huge?mib=N  N MiB of huge_answer_byte(i)
class H2TestOrigin {
 public:
  H2TestOrigin();
  ~H2TestOrigin();
  H2TestOrigin(const H2TestOrigin &) = delete;
  H2TestOrigin &operator=(const H2TestOrigin &) = delete;

  unsigned short port() const { return port_; }
  std::string authority() const { return "localhost:" + std::to_string(port_); }
  H2OriginLog &log() { return *log_; }

  // GOAWAY, then the connections close once the graceful time (1 s) is over.
  void stop_gracefully() { server_->stop_gracefully(); }
  // Closes every connection now.
  void stop_now() { server_->stop_now(); }

 private:
  std::shared_ptr<H2OriginLog> log_;
  std::unique_ptr<http::Server> server_;
  unsigned short port_ = 0;
};

char huge_answer_byte(std::size_t index);

}  // namespace vesk::mitm::testing
