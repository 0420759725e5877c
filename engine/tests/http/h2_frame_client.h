#pragma once

#include <openssl/ssl.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace vesk::test {

// A blocking HTTP/2 client over TLS (ALPN "h2") that sends exactly the
// frames a test writes, to drive a server into states real clients avoid:
// a header block left open, a flow-control window never opened.
class H2FrameClient {
 public:
  static constexpr std::uint8_t kData = 0x0, kHeaders = 0x1, kRstStream = 0x3, kSettings = 0x4,
                                kGoaway = 0x7;
  static constexpr std::uint8_t kEndStream = 0x1, kEndHeaders = 0x4, kAck = 0x1;

  struct Frame {
    std::uint8_t type = 0;
    std::uint8_t flags = 0;
    std::uint32_t stream = 0;
    std::string payload;
  };

  // Connects to 127.0.0.1:port, shakes hands (no certificate check) and
  // sends the connection preface. Throws std::runtime_error on failure.
  explicit H2FrameClient(std::uint16_t port);
  ~H2FrameClient();
  H2FrameClient(const H2FrameClient &) = delete;
  H2FrameClient &operator=(const H2FrameClient &) = delete;

  void send_frame(std::uint8_t type, std::uint8_t flags, std::uint32_t stream,
                  const std::string &payload);

  // The next frame (the server's SETTINGS are acknowledged on the way);
  // none when the server closed the connection or `limit` passed first.
  std::optional<Frame> read_frame(std::chrono::milliseconds limit);

  // Reads until the server closes the connection; false when `limit` passed
  // first.
  bool closed_within(std::chrono::milliseconds limit);

  // A SETTINGS payload with one setting.
  static std::string setting(std::uint16_t id, std::uint32_t value);

 private:
  // Fills `buffer_` to at least `count` bytes; false on close or timeout.
  bool fill(std::size_t count, std::chrono::steady_clock::time_point deadline);

  int fd_ = -1;
  SSL_CTX *context_ = nullptr;
  SSL *ssl_ = nullptr;
  std::string buffer_;
  bool closed_ = false;
};

}  // namespace vesk::test
