#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>
#include <chrono>
#include <string>
#include <vector>

namespace vesk::transport {

// The addresses a name stands for, or why there are none.
struct LookupResult {
  std::vector<boost::asio::ip::tcp::endpoint> endpoints;
  boost::system::error_code error;
};

// Looks `host` up as every program of the machine does (getaddrinfo: the
// hosts file, then DNS) and pairs each address with `port`. Gives up after
// `deadline` with boost::asio::error::timed_out; the system call itself then
// finishes in the background and its answer is dropped.
boost::asio::awaitable<LookupResult> system_lookup(boost::asio::any_io_executor executor,
                                                   std::string host, std::string port,
                                                   std::chrono::milliseconds deadline);

}  // namespace vesk::transport
