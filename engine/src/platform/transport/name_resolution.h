#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/transport/system_lookup.h"

namespace vesk::transport {

// How the origin client looks up names.
//
// In hosts mode the acceleration writes "127.0.0.1 <host>" into the hosts
// file for every proxied host, so the system's resolver sends an upstream
// named after one of those hosts back to this machine. Those names are
// therefore asked of DNS alone (c-ares), past the hosts file; every other
// name is looked up as the machine does (localhost, and the names a user put
// in the hosts file, keep working).
struct NameResolution {
  using Lookup = std::function<boost::asio::awaitable<LookupResult>(
      boost::asio::any_io_executor, std::string host, std::string port,
      std::chrono::milliseconds deadline)>;

  // The names asked of DNS alone: the forwarding table's own hosts.
  std::vector<std::string> dns_only;
  // The DNS servers asked for them; none: the system's (/etc/resolv.conf).
  std::vector<std::string> dns_servers;
  // Looks up every other name; empty: system_lookup (the hosts file, then
  // DNS).
  Lookup other_names;
};

}  // namespace vesk::transport
