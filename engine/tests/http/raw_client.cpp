#include "raw_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace vesk::test {
namespace {

using Clock = std::chrono::steady_clock;

int connect_to(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

// One read within the deadline: bytes, 0 at the end of the stream (a reset
// counts as one), -1 when the deadline passed.
ssize_t read_some(int fd, char *buffer, std::size_t size, Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  if (left.count() <= 0) return -1;
  pollfd poll_fd{fd, POLLIN, 0};
  if (::poll(&poll_fd, 1, static_cast<int>(left.count())) <= 0) return -1;
  const ssize_t count = ::recv(fd, buffer, size, 0);
  return count < 0 ? 0 : count;
}

}  // namespace

RawClient::RawClient(std::uint16_t port) : fd_(connect_to(port)) {
  if (fd_ < 0) {
    throw std::runtime_error("cannot connect to port " + std::to_string(port) + ": " +
                             std::strerror(errno));
  }
}

RawClient::~RawClient() {
  close();
}

bool RawClient::can_connect(std::uint16_t port) {
  const int fd = connect_to(port);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool RawClient::send(const std::string &bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t count = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (count <= 0) return false;
    sent += static_cast<std::size_t>(count);
  }
  return true;
}

std::optional<std::string> RawClient::read_until_closed(std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  std::string text = std::move(pending_);
  pending_.clear();
  std::array<char, 16384> buffer;
  for (;;) {
    const ssize_t count = read_some(fd_, buffer.data(), buffer.size(), deadline);
    if (count < 0) return std::nullopt;
    if (count == 0) return text;
    text.append(buffer.data(), static_cast<std::size_t>(count));
  }
}

std::string RawClient::read_answer(std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  std::string text = std::move(pending_);
  pending_.clear();
  std::array<char, 16384> buffer;
  for (;;) {
    const std::size_t head_end = text.find("\r\n\r\n");
    if (head_end != std::string::npos) {
      std::size_t length = 0;
      const std::size_t field = text.find("Content-Length: ");
      if (field != std::string::npos && field < head_end) {
        length = std::strtoul(text.c_str() + field + 16, nullptr, 10);
      }
      const std::size_t answer_end = head_end + 4 + length;
      if (text.size() >= answer_end) {
        pending_ = text.substr(answer_end);
        text.resize(answer_end);
        return text;
      }
    }
    const ssize_t count = read_some(fd_, buffer.data(), buffer.size(), deadline);
    if (count <= 0) return text;
    text.append(buffer.data(), static_cast<std::size_t>(count));
  }
}

bool RawClient::closed_within(std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  std::array<char, 4096> buffer;
  for (;;) {
    const ssize_t count = read_some(fd_, buffer.data(), buffer.size(), deadline);
    if (count == 0) return true;
    if (count < 0) return false;
  }
}

void RawClient::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace vesk::test
