#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace vesk::test {

// A blocking plain TCP client for feeding a server exactly the bytes a test
// wants, including broken ones.
class RawClient {
 public:
  // Connects to 127.0.0.1:port; throws when that fails.
  explicit RawClient(std::uint16_t port);
  ~RawClient();
  RawClient(const RawClient &) = delete;
  RawClient &operator=(const RawClient &) = delete;

  // Whether a connection to 127.0.0.1:port is accepted.
  static bool can_connect(std::uint16_t port);

  // Sends everything; false when the connection is gone.
  bool send(const std::string &bytes);

  // Everything the server sent until it closed the connection; none when
  // `limit` passed first.
  std::optional<std::string> read_until_closed(
      std::chrono::milliseconds limit = std::chrono::seconds(5));

  // Reads one answer: its head and as many body bytes as its
  // Content-Length says (or what arrived until `limit` passed). Bytes of a
  // following answer are kept for the next call.
  std::string read_answer(std::chrono::milliseconds limit = std::chrono::seconds(5));

  // Whether the server closed the connection within `limit`.
  bool closed_within(std::chrono::milliseconds limit);

  void close();

 private:
  int fd_ = -1;
  std::string pending_;  // received bytes not yet returned
};

}  // namespace vesk::test
