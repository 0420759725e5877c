#include "h2_frame_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace vesk::test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr unsigned char kAlpnH2[] = {2, 'h', '2'};
constexpr std::string_view kPreface = "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n";

}  // namespace

H2FrameClient::H2FrameClient(std::uint16_t port) {
  fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd_ < 0 || ::connect(fd_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
    throw std::runtime_error("cannot connect to port " + std::to_string(port));
  }
  context_ = SSL_CTX_new(TLS_client_method());
  SSL_CTX_set_alpn_protos(context_, kAlpnH2, sizeof kAlpnH2);
  ssl_ = SSL_new(context_);
  SSL_set_fd(ssl_, fd_);
  if (SSL_connect(ssl_) != 1) throw std::runtime_error("TLS handshake failed");
  const unsigned char *protocol = nullptr;
  unsigned int length = 0;
  SSL_get0_alpn_selected(ssl_, &protocol, &length);
  if (std::string_view(reinterpret_cast<const char *>(protocol), length) != "h2") {
    throw std::runtime_error("the server did not choose h2");
  }
  SSL_write(ssl_, kPreface.data(), static_cast<int>(kPreface.size()));
}

H2FrameClient::~H2FrameClient() {
  if (ssl_ != nullptr) SSL_free(ssl_);
  if (context_ != nullptr) SSL_CTX_free(context_);
  if (fd_ >= 0) ::close(fd_);
}

std::string H2FrameClient::setting(std::uint16_t id, std::uint32_t value) {
  return {static_cast<char>(id >> 8),     static_cast<char>(id),
          static_cast<char>(value >> 24), static_cast<char>(value >> 16),
          static_cast<char>(value >> 8),  static_cast<char>(value)};
}

void H2FrameClient::send_frame(std::uint8_t type, std::uint8_t flags, std::uint32_t stream,
                               const std::string &payload) {
  const auto length = static_cast<std::uint32_t>(payload.size());
  std::string frame = {static_cast<char>(length >> 16), static_cast<char>(length >> 8),
                       static_cast<char>(length),       static_cast<char>(type),
                       static_cast<char>(flags),        static_cast<char>(stream >> 24),
                       static_cast<char>(stream >> 16), static_cast<char>(stream >> 8),
                       static_cast<char>(stream)};
  frame += payload;
  SSL_write(ssl_, frame.data(), static_cast<int>(frame.size()));
}

bool H2FrameClient::fill(std::size_t count, Clock::time_point deadline) {
  char chunk[16384];
  while (buffer_.size() < count) {
    if (closed_) return false;
    if (SSL_pending(ssl_) == 0) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      pollfd poll_fd{fd_, POLLIN, 0};
      if (left <= 0 || ::poll(&poll_fd, 1, static_cast<int>(left)) <= 0) return false;
    }
    const int read = SSL_read(ssl_, chunk, sizeof chunk);
    if (read <= 0) {
      closed_ = true;
      return false;
    }
    buffer_.append(chunk, static_cast<std::size_t>(read));
  }
  return true;
}

std::optional<H2FrameClient::Frame> H2FrameClient::read_frame(std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  if (!fill(9, deadline)) return std::nullopt;
  const auto byte = [this](std::size_t i) { return static_cast<unsigned char>(buffer_[i]); };
  const std::size_t length = (byte(0) << 16) | (byte(1) << 8) | byte(2);
  if (!fill(9 + length, deadline)) return std::nullopt;
  Frame frame;
  frame.type = byte(3);
  frame.flags = byte(4);
  frame.stream = ((byte(5) & 0x7f) << 24) | (byte(6) << 16) | (byte(7) << 8) | byte(8);
  frame.payload = buffer_.substr(9, length);
  buffer_.erase(0, 9 + length);
  if (frame.type == kSettings && !(frame.flags & kAck)) send_frame(kSettings, kAck, 0, "");
  return frame;
}

bool H2FrameClient::closed_within(std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (
      read_frame(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()))) {
  }
  return closed_;
}

}  // namespace vesk::test
