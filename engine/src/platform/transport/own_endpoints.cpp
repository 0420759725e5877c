#include "platform/transport/own_endpoints.h"

#include <ifaddrs.h>
#include <netinet/in.h>

#include <algorithm>

namespace vesk::transport {
namespace {

namespace asio = boost::asio;

std::vector<asio::ip::address> machine_addresses() {
  std::vector<asio::ip::address> addresses{asio::ip::address_v4::loopback(),
                                           asio::ip::address_v6::loopback()};
  ifaddrs *list = nullptr;
  if (getifaddrs(&list) != 0) return addresses;
  for (const ifaddrs *entry = list; entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr) continue;
    if (entry->ifa_addr->sa_family == AF_INET) {
      const auto *v4 = reinterpret_cast<const sockaddr_in *>(entry->ifa_addr);
      addresses.push_back(asio::ip::address_v4(ntohl(v4->sin_addr.s_addr)));
    } else if (entry->ifa_addr->sa_family == AF_INET6) {
      const auto *v6 = reinterpret_cast<const sockaddr_in6 *>(entry->ifa_addr);
      asio::ip::address_v6::bytes_type bytes;
      std::copy(std::begin(v6->sin6_addr.s6_addr), std::end(v6->sin6_addr.s6_addr), bytes.begin());
      addresses.push_back(asio::ip::address_v6(bytes));
    }
  }
  freeifaddrs(list);
  return addresses;
}

// An IPv4 address and its IPv4-mapped IPv6 form are one address.
asio::ip::address plain(const asio::ip::address &address) {
  if (address.is_v6() && address.to_v6().is_v4_mapped()) {
    return asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
  }
  return address;
}

}  // namespace

void OwnEndpoints::add(const asio::ip::tcp::endpoint &listening) {
  listening_.push_back(listening);
  if (listening.address().is_unspecified() && local_addresses_.empty()) {
    local_addresses_ = machine_addresses();
  }
}

bool OwnEndpoints::reaches(const asio::ip::tcp::endpoint &target) const {
  const auto address = plain(target.address());
  for (const auto &listening : listening_) {
    if (listening.port() != target.port()) continue;
    if (listening.address().is_unspecified()) {
      if (std::find(local_addresses_.begin(), local_addresses_.end(), address) !=
          local_addresses_.end()) {
        return true;
      }
    } else if (plain(listening.address()) == address) {
      return true;
    }
  }
  return false;
}

}  // namespace vesk::transport
