#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <string>
#include <utility>
#include <vector>

namespace vesk::mitm::testing {

// What curl printed: the answer heads (-D -) and body, its exit code, and
// the final status and HTTP version it reports.
struct CurlResult {
  int exit_code = -1;
  std::string output;
  int status = 0;
  std::string http_version;  // "1.1" or "2"
};

// Runs a shell command; returns its exit code and everything it printed
// (standard output and standard error).
std::pair<int, std::string> run_command(const std::string &command);

// Runs curl with `arguments`; output and errors are captured.
CurlResult run_curl(const std::vector<std::string> &arguments);

// A TCP connection to the proxy on which CONNECT `authority` was answered
// with 200. Throws std::runtime_error otherwise.
boost::asio::ip::tcp::socket open_tunnel(boost::asio::io_context &io, unsigned short proxy_port,
                                         const std::string &authority);

// Sends `bytes` to the proxy, optionally half-closes, and returns all that
// comes back until the proxy closes (or 10 s of silence).
std::string exchange_raw(unsigned short proxy_port, const std::string &bytes, bool half_close);

}  // namespace vesk::mitm::testing
