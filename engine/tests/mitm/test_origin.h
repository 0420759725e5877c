#pragma once

#include <atomic>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vesk::mitm::testing {

// A request as the origin received it.
struct SeenRequest {
  std::string method;
  std::string target;
  std::vector<std::pair<std::string, std::string>> headers;  // names as received
  std::size_t body_size = 0;

  std::string header(const std::string &name) const;  // "" when absent
};

// A small HTTP/1.1 origin on 127.0.0.1 (plain, or TLS with a certificate
// for localhost and 127.0.0.1), standing in for web servers and the local
// web service. Targets:
//   /echo    answers with the request body
//   /hold    answers once release() was called ("held")
//   /stream  sends "first", waits for release(), then "second" (chunked)
//   /ws      WebSocket echo
//   /page.html  a small HTML page, gzip-encoded (one the web service
//               injects scripts into)
//   other    "hello from origin" with the field "X-MiXeD-Case: kept"
class TestOrigin {
 public:
  // Plain HTTP when `certificate` and `key` are empty.
  explicit TestOrigin(const std::filesystem::path &certificate = {},
                      const std::filesystem::path &key = {});
  ~TestOrigin();
  TestOrigin(const TestOrigin &) = delete;
  TestOrigin &operator=(const TestOrigin &) = delete;

  unsigned short port() const { return port_; }

  // Waits until `count` requests arrived (at most 20 s) and returns them all.
  std::vector<SeenRequest> requests(std::size_t count = 1);

  void release();
  bool released() const { return released_; }

 private:
  void record(SeenRequest request);
  boost::asio::awaitable<void> accept_loop();
  template <class Stream>
  boost::asio::awaitable<void> serve(Stream stream);
  boost::asio::awaitable<void> serve_connection(boost::asio::ip::tcp::socket socket);
  boost::asio::awaitable<void> wait_released();

  boost::asio::io_context io_;
  boost::asio::ip::tcp::acceptor acceptor_;
  std::unique_ptr<boost::asio::ssl::context> tls_;
  unsigned short port_ = 0;
  std::atomic<bool> released_{false};
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<SeenRequest> requests_;
  std::thread thread_;
};

}  // namespace vesk::mitm::testing
