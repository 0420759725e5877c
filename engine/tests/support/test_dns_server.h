#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vesk::test {

// A DNS server on 127.0.0.1 (UDP, port chosen by the system) that answers A
// queries from its table (other names: no such name; AAAA: no data), and
// records the names it was asked. A silent one answers nothing at all.
class TestDnsServer {
 public:
  // `names`: host name (lower case) to IPv4 address.
  explicit TestDnsServer(std::map<std::string, std::string> names, bool silent = false);
  ~TestDnsServer();
  TestDnsServer(const TestDnsServer &) = delete;
  TestDnsServer &operator=(const TestDnsServer &) = delete;

  // "127.0.0.1:PORT", as a DNS server setting.
  std::string address() const;
  std::vector<std::string> asked() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vesk::test
