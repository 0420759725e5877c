#pragma once

#include <nghttp2/nghttp2.h>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/http/session.h"
#include "platform/http/worker.h"

namespace vesk::http {

class H2Stream;

// One HTTP/2 connection (over TLS, chosen by ALPN), driven by an nghttp2
// server session: a reader feeds it the client's bytes, a writer sends its
// output, and every request runs as its own coroutine on the worker.
class H2Session final : public Session, public std::enable_shared_from_this<H2Session> {
 public:
  using TlsStream = boost::asio::ssl::stream<boost::beast::tcp_stream>;

  H2Session(Worker &worker, TlsStream stream, boost::asio::ip::tcp::endpoint peer);
  ~H2Session() override;
  H2Session(const H2Session &) = delete;
  H2Session &operator=(const H2Session &) = delete;

  // Serves the connection until it closes.
  boost::asio::awaitable<void> run();

  void shutdown_gracefully() override;
  void close() override;

 private:
  friend struct H2Callbacks;

  bool open_session();
  boost::asio::awaitable<void> read_loop();
  boost::asio::awaitable<void> write_loop();
  boost::asio::awaitable<void> idle_watch();
  static boost::asio::awaitable<void> serve_stream(std::shared_ptr<H2Session> self,
                                                   std::shared_ptr<H2Stream> stream);

  // nghttp2 events.
  void begin_stream(std::int32_t id);
  void on_header(H2Stream &stream, std::string_view name, std::string_view value);
  void on_request_head(H2Stream &stream);
  void on_stream_closed(std::int32_t id);
  void on_end_stream_sent(std::int32_t id);

  void respond(H2Stream &stream, Response response, bool head_request);
  void give_back(std::int32_t stream_id, std::size_t bytes);
  void signal_write() { write_signal_.cancel(); }
  void update_idle_timer();
  void terminate();

  Worker &worker_;
  TlsStream stream_;
  boost::asio::ip::tcp::endpoint peer_;
  nghttp2_session *session_ = nullptr;
  std::map<std::int32_t, std::shared_ptr<H2Stream>> streams_;
  boost::asio::steady_timer write_signal_;
  boost::asio::steady_timer idle_timer_;
  std::vector<std::uint8_t> read_buffer_;
  bool closed_ = false;
};

}  // namespace vesk::http
