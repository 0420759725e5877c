#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <string>
#include <vector>

#include "platform/transport/system_lookup.h"

namespace vesk::transport {

// Looks `host` up with DNS alone (c-ares), never in the hosts file, and
// pairs each address with `port`. `servers` are the DNS servers to ask
// ("192.0.2.1", "192.0.2.1:5353", "[2001:db8::1]:53"); none: the system's
// (/etc/resolv.conf). Runs on the caller's event loop. Gives up after
// `deadline` with boost::asio::error::timed_out; a name that does not exist
// is boost::asio::error::host_not_found.
boost::asio::awaitable<LookupResult> dns_lookup(boost::asio::any_io_executor executor,
                                                std::string host, std::string port,
                                                const std::vector<std::string> &servers,
                                                std::chrono::milliseconds deadline);

}  // namespace vesk::transport
