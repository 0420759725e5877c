#pragma once

#include <nghttp2/nghttp2.h>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/transport/deadlines.h"
#include "platform/transport/h2_origin_stream.h"
#include "platform/transport/origin_connector.h"
#include "platform/transport/origin_message.h"
#include "platform/transport/stream_types.h"

namespace vesk::transport {

// What became of one request sent over HTTP/2.
struct H2Outcome {
  OriginAnswer answer;  // when `error` is empty
  std::string error;
  boost::system::error_code failure;
  // The origin did not process the request and no byte of its body was
  // taken: it may go again on another connection.
  bool retry = false;
};

// One HTTP/2 connection to an origin (TLS, ALPN "h2") on an nghttp2 client
// session, carrying many requests at once. A reader feeds nghttp2 the
// origin's bytes, a writer sends its output, a watch closes the connection
// after the upstream idle deadline without requests. Everything runs on the event loop
// of the stream it was started with; the coroutines keep the session alive
// until the connection ends.
class H2OriginSession final : public std::enable_shared_from_this<H2OriginSession> {
 public:
  // Null when nghttp2 cannot make a session.
  static std::shared_ptr<H2OriginSession> start(TlsStream stream, std::string origin_key,
                                                const Deadlines &deadlines);

  H2OriginSession(TlsStream stream, std::string origin_key, const Deadlines &deadlines);
  ~H2OriginSession();
  H2OriginSession(const H2OriginSession &) = delete;
  H2OriginSession &operator=(const H2OriginSession &) = delete;

  // Open, not going away, and below the origin's SETTINGS_MAX_CONCURRENT_STREAMS.
  bool accepts_streams() const;
  bool is_closed() const { return closed_; }

  // Sends `request` and returns as soon as the final answer head arrived;
  // the body streams behind it. The request body has been read to its end
  // (or failed) by then, as on the HTTP/1.1 path: the browser's side may
  // drop its body source once the answer is back. Call only when
  // accepts_streams().
  boost::asio::awaitable<H2Outcome> exchange(const OriginRequest &request,
                                             const OriginAddress &address);

  // For the answer bodies: `bytes` were taken by the reader (the stream's
  // window opens by as much); the reader gave up on the stream.
  void consume(std::int32_t stream_id, std::size_t bytes);
  void cancel(std::int32_t stream_id);
  // How long an answer body's reader waits for its next piece.
  std::chrono::milliseconds body_timeout() const { return deadlines_.upstream_body; }

  // Closes the connection now; every open stream fails.
  void close() { terminate("the connection was closed by the proxy"); }

 private:
  friend struct H2OriginCallbacks;

  bool open_session();
  static boost::asio::awaitable<void> run(std::shared_ptr<H2OriginSession> self);
  boost::asio::awaitable<void> read_loop();
  boost::asio::awaitable<void> write_loop();
  boost::asio::awaitable<void> idle_watch();
  static boost::asio::awaitable<void> upload_settled(std::shared_ptr<H2OriginStream> stream);
  static boost::asio::awaitable<void> pump_upload(std::shared_ptr<H2OriginSession> self,
                                                  std::shared_ptr<H2OriginStream> stream);
  OriginAnswer make_answer(const std::shared_ptr<H2OriginStream> &stream);
  void signal_write() { write_signal_.cancel(); }
  void terminate(const std::string &why);
  H2OriginStream *find(std::int32_t stream_id) const;

  // nghttp2 events.
  int on_header(std::int32_t id, std::string_view name, std::string_view value);
  void on_head_end(std::int32_t id, bool end_stream);
  void on_body_end(std::int32_t id);
  void on_data(std::int32_t id, const std::uint8_t *data, std::size_t length);
  void on_goaway(std::int32_t last_stream_id, std::uint32_t error_code);
  void on_request_sent(std::int32_t id);
  void on_request_not_sent(std::int32_t id);
  void on_stream_closed(std::int32_t id, std::uint32_t error_code);

  TlsStream stream_;
  std::string origin_key_;
  Deadlines deadlines_;
  nghttp2_session *session_ = nullptr;
  std::map<std::int32_t, std::shared_ptr<H2OriginStream>> streams_;
  boost::asio::steady_timer write_signal_;
  boost::asio::steady_timer idle_timer_;
  std::chrono::steady_clock::time_point last_activity_;
  bool going_away_ = false;
  bool closed_ = false;
};

}  // namespace vesk::transport
