#include "proxy_client.h"

#include <sys/socket.h>
#include <sys/time.h>

#include <array>
#include <boost/asio/connect.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>
#include <cstdio>
#include <istream>
#include <stdexcept>
#include <tuple>

namespace vesk::mitm::testing {
namespace {

namespace asio = boost::asio;

std::string quoted(const std::string &argument) {
  std::string text = "'";
  for (const char c : argument) {
    if (c == '\'') {
      text += "'\\''";
    } else {
      text += c;
    }
  }
  return text + "'";
}

}  // namespace

std::pair<int, std::string> run_command(const std::string &command) {
  std::string output;
  FILE *pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return {-1, output};
  std::array<char, 4096> buffer;
  std::size_t n = 0;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), n);
  const int status = ::pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

CurlResult run_curl(const std::vector<std::string> &arguments) {
  std::string command =
      "curl -sS --noproxy '' --max-time 30 -D - -w '\\n%{http_code} %{http_version}'";
  for (const auto &argument : arguments) command += " " + quoted(argument);
  CurlResult result;
  std::tie(result.exit_code, result.output) = run_command(command);
  const auto last_line = result.output.rfind('\n');
  if (last_line != std::string::npos) {
    std::sscanf(result.output.c_str() + last_line + 1, "%d", &result.status);
    const auto space = result.output.find(' ', last_line);
    if (space != std::string::npos) result.http_version = result.output.substr(space + 1);
    result.output.resize(last_line);
  }
  return result;
}

asio::ip::tcp::socket open_tunnel(asio::io_context &io, unsigned short proxy_port,
                                  const std::string &authority) {
  asio::ip::tcp::socket socket(io);
  socket.connect({asio::ip::make_address("127.0.0.1"), proxy_port});
  const std::string request =
      "CONNECT " + authority + " HTTP/1.1\r\nHost: " + authority + "\r\n\r\n";
  asio::write(socket, asio::buffer(request));
  asio::streambuf answer;
  const auto head_size = asio::read_until(socket, answer, "\r\n\r\n");
  std::string head(asio::buffers_begin(answer.data()),
                   asio::buffers_begin(answer.data()) + head_size);
  if (head.rfind("HTTP/1.1 200", 0) != 0 || answer.size() != head_size) {
    throw std::runtime_error("CONNECT refused: " + head);
  }
  return socket;
}

std::string exchange_raw(unsigned short proxy_port, const std::string &bytes, bool half_close) {
  asio::io_context io;
  asio::ip::tcp::socket socket(io);
  socket.connect({asio::ip::make_address("127.0.0.1"), proxy_port});
  const timeval timeout{10, 0};
  ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  asio::write(socket, asio::buffer(bytes));
  if (half_close) socket.shutdown(asio::ip::tcp::socket::shutdown_send);
  std::string received;
  std::array<char, 4096> buffer;
  for (;;) {
    const auto n = ::recv(socket.native_handle(), buffer.data(), buffer.size(), 0);
    if (n <= 0) break;
    received.append(buffer.data(), static_cast<std::size_t>(n));
  }
  return received;
}

}  // namespace vesk::mitm::testing
