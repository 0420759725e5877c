#pragma once

#include <nghttp2/nghttp2.h>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/transport/deadlines.h"
#include "platform/transport/stream_types.h"

namespace vesk::transport {

class H2ServerStream;

// Limits and deadlines of an HTTP/2 connection from a client.
struct H2ServerSettings {
  Deadlines deadlines;
  std::uint32_t max_concurrent_streams = 100;
  // The largest request head (names and values, 32 bytes more per field).
  std::size_t max_header_bytes = 64 * 1024;
  // Request body a client may send ahead of the reader, per stream and per
  // connection.
  std::uint32_t stream_window = 1024 * 1024;
  std::int32_t connection_window = 16 * 1024 * 1024;
};

// The server side of one HTTP/2 connection (TLS, ALPN "h2") on an nghttp2
// session: a reader feeds it the client's bytes, a writer sends its output,
// and each request whose head is complete runs the stream handler as its
// own coroutine. Both of the engine's servers speak HTTP/2 through it.
//
// Deadlines: the connection preface and each header block must complete
// within the request head deadline (a block left open closes the
// connection); a connection without streams closes after the idle
// deadline; an answer whose bytes the client's flow-control window keeps
// from leaving for the body write deadline is reset; each write to the
// socket has the body write deadline.
class H2ServerConnection final : public std::enable_shared_from_this<H2ServerConnection> {
 public:
  // Answers one request; an exception that escapes it resets the stream.
  using StreamHandler =
      std::function<boost::asio::awaitable<void>(std::shared_ptr<H2ServerStream>)>;

  H2ServerConnection(TlsStream stream, boost::asio::ip::tcp::endpoint peer,
                     H2ServerSettings settings, StreamHandler handler);
  ~H2ServerConnection();
  H2ServerConnection(const H2ServerConnection &) = delete;
  H2ServerConnection &operator=(const H2ServerConnection &) = delete;

  // Serves until the connection ends.
  boost::asio::awaitable<void> run();

  // Takes no new stream (GOAWAY); the streams in progress may finish.
  void shutdown_gracefully();
  // Closes the connection now; every open stream ends.
  void close() { terminate(); }

  const boost::asio::ip::tcp::endpoint &peer() const { return peer_; }

 private:
  friend struct H2ServerCallbacks;
  friend class H2ServerStream;
  using Clock = std::chrono::steady_clock;

  bool open_session();
  boost::asio::awaitable<void> read_loop();
  boost::asio::awaitable<void> write_loop();
  boost::asio::awaitable<void> deadline_watch();
  static boost::asio::awaitable<void> serve_stream(std::shared_ptr<H2ServerConnection> self,
                                                   std::shared_ptr<H2ServerStream> stream);
  void terminate();
  void signal_write() { write_signal_.cancel(); }
  // Makes the deadline watch look again no later than `at`.
  void watch_by(Clock::time_point at);
  Clock::time_point next_deadline() const;
  void enforce_deadlines();
  H2ServerStream *find(std::int32_t id) const;

  // For the streams.
  bool submit(H2ServerStream &stream, const nghttp2_nv *fields, std::size_t count, bool with_body);
  void resume(std::int32_t id);
  void reset(std::int32_t id, std::uint32_t error_code);
  void give_back(std::int32_t id, std::size_t bytes);

  // nghttp2 events.
  void on_begin_headers(std::int32_t id);
  int on_header(std::int32_t id, std::string_view name, std::string_view value);
  void on_request_head(std::int32_t id, bool end_stream);
  void on_body_end(std::int32_t id);
  void on_data(std::int32_t id, const std::uint8_t *data, std::size_t length);
  void on_end_stream_sent(std::int32_t id);
  void on_stream_closed(std::int32_t id);

  TlsStream stream_;
  boost::asio::ip::tcp::endpoint peer_;
  H2ServerSettings settings_;
  StreamHandler handler_;
  nghttp2_session *session_ = nullptr;
  std::map<std::int32_t, std::shared_ptr<H2ServerStream>> streams_;
  boost::asio::steady_timer write_signal_;
  boost::asio::steady_timer watch_;
  Clock::time_point watch_at_ = Clock::time_point::max();
  Clock::time_point last_activity_;
  // When the header block being received began; none between blocks.
  std::optional<Clock::time_point> header_block_since_;
  bool preface_seen_ = false;
  bool closed_ = false;
};

}  // namespace vesk::transport
