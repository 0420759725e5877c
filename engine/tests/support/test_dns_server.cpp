#include "test_dns_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace vesk::test {
namespace {

constexpr std::uint16_t kTypeA = 1;
constexpr std::uint16_t kNoSuchName = 3;

// The queried name and where the question ends; none for a malformed query.
bool read_question(const std::string &query, std::string &name, std::size_t &end,
                   std::uint16_t &type) {
  std::size_t at = 12;
  while (at < query.size() && query[at] != 0) {
    const auto length = static_cast<unsigned char>(query[at]);
    if (length > 63 || at + 1 + length > query.size()) return false;
    if (!name.empty()) name += '.';
    name.append(query, at + 1, length);
    at += 1 + length;
  }
  if (at + 5 > query.size()) return false;
  type = static_cast<std::uint16_t>((static_cast<unsigned char>(query[at + 1]) << 8) |
                                    static_cast<unsigned char>(query[at + 2]));
  end = at + 5;
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return true;
}

void put16(std::string &out, std::uint16_t value) {
  out += static_cast<char>(value >> 8);
  out += static_cast<char>(value & 0xff);
}

}  // namespace

struct TestDnsServer::Impl {
  std::map<std::string, std::string> names;
  bool silent = false;
  int fd = -1;
  std::uint16_t port = 0;
  mutable std::mutex mutex;
  std::vector<std::string> asked;
  std::thread thread;

  std::string answer(const std::string &query) {
    std::string name;
    std::size_t end = 0;
    std::uint16_t type = 0;
    if (query.size() < 12 || !read_question(query, name, end, type)) return {};
    {
      std::lock_guard lock(mutex);
      asked.push_back(name);
    }
    if (silent) return {};
    const auto found = names.find(name);
    std::string reply = query.substr(0, 2);  // the id
    put16(reply, static_cast<std::uint16_t>(0x8180 | (found == names.end() ? kNoSuchName : 0)));
    put16(reply, 1);
    put16(reply, found != names.end() && type == kTypeA ? 1 : 0);
    put16(reply, 0);
    put16(reply, 0);
    reply += query.substr(12, end - 12);
    if (found != names.end() && type == kTypeA) {
      put16(reply, 0xc00c);  // the name, by pointer to the question
      put16(reply, kTypeA);
      put16(reply, 1);                        // IN
      reply += std::string("\0\0\0\x3c", 4);  // 60 s
      put16(reply, 4);
      in_addr address{};
      ::inet_pton(AF_INET, found->second.c_str(), &address);
      reply.append(reinterpret_cast<const char *>(&address), 4);
    }
    return reply;
  }

  void serve() {
    char buffer[512];
    for (;;) {
      sockaddr_in from{};
      socklen_t from_length = sizeof from;
      const ssize_t n = ::recvfrom(fd, buffer, sizeof buffer, 0,
                                   reinterpret_cast<sockaddr *>(&from), &from_length);
      if (n <= 0) return;  // shut down by the destructor
      const std::string reply = answer(std::string(buffer, static_cast<std::size_t>(n)));
      if (!reply.empty()) {
        ::sendto(fd, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr *>(&from),
                 from_length);
      }
    }
  }
};

TestDnsServer::TestDnsServer(std::map<std::string, std::string> names, bool silent)
    : impl_(std::make_unique<Impl>()) {
  impl_->names = std::move(names);
  impl_->silent = silent;
  impl_->fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (impl_->fd < 0 || ::bind(impl_->fd, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
      ::getsockname(impl_->fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
    throw std::runtime_error("cannot open the test DNS server");
  }
  impl_->port = ntohs(address.sin_port);
  impl_->thread = std::thread([impl = impl_.get()] { impl->serve(); });
}

TestDnsServer::~TestDnsServer() {
  ::shutdown(impl_->fd, SHUT_RDWR);
  impl_->thread.join();
  ::close(impl_->fd);
}

std::string TestDnsServer::address() const {
  return "127.0.0.1:" + std::to_string(impl_->port);
}

std::vector<std::string> TestDnsServer::asked() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->asked;
}

}  // namespace vesk::test
