#include "web_server/port_finder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace vesk::web_server {
namespace {

// Closes the socket when the search ends, however it ends.
class SocketCloser {
 public:
  explicit SocketCloser(int fd) : fd_(fd) {}
  ~SocketCloser() { ::close(fd_); }
  SocketCloser(const SocketCloser &) = delete;
  SocketCloser &operator=(const SocketCloser &) = delete;

 private:
  int fd_;
};

[[noreturn]] void fail(const std::string &what) {
  throw std::system_error(errno, std::system_category(), what);
}

}  // namespace

uint16_t find_available_port(const std::string &address) {
  sockaddr_storage storage{};
  socklen_t length = 0;
  auto *v4 = reinterpret_cast<sockaddr_in *>(&storage);
  auto *v6 = reinterpret_cast<sockaddr_in6 *>(&storage);
  if (::inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    length = sizeof *v4;
  } else if (::inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    length = sizeof *v6;
  } else {
    throw std::system_error(std::make_error_code(std::errc::invalid_argument),
                            "not an IP address to look for a free port on: " + address);
  }
  const int fd = ::socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) fail("cannot open a socket to find a free port");
  SocketCloser closer(fd);
  if (::bind(fd, reinterpret_cast<sockaddr *>(&storage), length) != 0) {
    fail("cannot bind " + address + ":0 to find a free port");
  }
  if (::listen(fd, 1) != 0) fail("cannot listen on " + address + ":0 to find a free port");
  sockaddr_storage bound{};
  socklen_t bound_length = sizeof bound;
  if (::getsockname(fd, reinterpret_cast<sockaddr *>(&bound), &bound_length) != 0) {
    fail("cannot read the port the system chose");
  }
  const auto port = bound.ss_family == AF_INET
                        ? reinterpret_cast<sockaddr_in *>(&bound)->sin_port
                        : reinterpret_cast<sockaddr_in6 *>(&bound)->sin6_port;
  return ntohs(port);
}

}  // namespace vesk::web_server
