#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vesk::web_server::testing {

// One request as the upstream received it.
struct ReceivedRequest {
  std::string method;
  std::string target;
  std::vector<std::pair<std::string, std::string>> fields;
  std::string body;

  std::vector<std::string> values(std::string_view name) const;
};

// A small HTTP/1.1 origin server on 127.0.0.1 (plain, or TLS with a given
// certificate) that answers every request with the raw bytes its responder
// returns, and records what it received. One thread per connection, so a
// responder may block. Stops and joins its threads when destroyed.
class TestUpstream {
 public:
  using Responder = std::function<std::string(const ReceivedRequest &)>;

  struct Tls {
    std::filesystem::path certificate;
    std::filesystem::path key;
  };

  explicit TestUpstream(Responder responder, std::optional<Tls> tls = std::nullopt);
  ~TestUpstream();
  TestUpstream(const TestUpstream &) = delete;
  TestUpstream &operator=(const TestUpstream &) = delete;

  uint16_t port() const;
  std::vector<ReceivedRequest> requests() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A raw HTTP/1.1 response: status line, the given fields, Content-Length for
// `body`, then the body.
std::string raw_response(int status, const std::vector<std::pair<std::string, std::string>> &fields,
                         const std::string &body);

}  // namespace vesk::web_server::testing
