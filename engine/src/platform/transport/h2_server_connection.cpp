#include "platform/transport/h2_server_connection.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <exception>

#include "core/logger.h"
#include "platform/transport/coroutine_failure.h"
#include "platform/transport/h2_server_stream.h"
#include "platform/transport/nghttp2_shim.h"

namespace vesk::transport {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
constexpr auto kUseTuple = asio::as_tuple(asio::use_awaitable);
constexpr std::size_t kReadBufferBytes = 16 * 1024;
// Frames are written in batches of about two TLS records, which leave in one
// system call; every busy connection holds its batch's room, so larger ones
// cost memory for little gain.
constexpr std::size_t kWriteBatchBytes = 32 * 1024;
// A batch stops once it holds kWriteBatchBytes, so it may end with one more
// frame of the largest size we send (a header and 16 KiB of data).
constexpr std::size_t kWriteBatchRoom = kWriteBatchBytes + 9 + 16 * 1024;

}  // namespace

// The nghttp2 callbacks, forwarding to the connection.
struct H2ServerCallbacks {
  static H2ServerConnection &self(void *user_data) {
    return *static_cast<H2ServerConnection *>(user_data);
  }

  static int begin_headers(nghttp2_session *, const nghttp2_frame *frame, void *user_data) {
    if (frame->hd.type == NGHTTP2_HEADERS && frame->headers.cat == NGHTTP2_HCAT_REQUEST) {
      self(user_data).on_begin_headers(frame->hd.stream_id);
    }
    return 0;
  }

  static int header(nghttp2_session *, const nghttp2_frame *frame, const std::uint8_t *name,
                    std::size_t name_length, const std::uint8_t *value, std::size_t value_length,
                    std::uint8_t, void *user_data) {
    if (frame->hd.type != NGHTTP2_HEADERS || frame->headers.cat != NGHTTP2_HCAT_REQUEST) return 0;
    return self(user_data).on_header(frame->hd.stream_id,
                                     {reinterpret_cast<const char *>(name), name_length},
                                     {reinterpret_cast<const char *>(value), value_length});
  }

  static int frame_received(nghttp2_session *, const nghttp2_frame *frame, void *user_data) {
    auto &connection = self(user_data);
    const bool end_stream = (frame->hd.flags & NGHTTP2_FLAG_END_STREAM) != 0;
    if (frame->hd.type == NGHTTP2_HEADERS) {
      // A header block of any kind ended (trailers included).
      connection.header_block_since_.reset();
      if (frame->headers.cat == NGHTTP2_HCAT_REQUEST) {
        connection.on_request_head(frame->hd.stream_id, end_stream);
        return 0;
      }
    }
    if (end_stream && (frame->hd.type == NGHTTP2_HEADERS || frame->hd.type == NGHTTP2_DATA)) {
      connection.on_body_end(frame->hd.stream_id);
    }
    return 0;
  }

  static int data_chunk(nghttp2_session *, std::uint8_t, std::int32_t id, const std::uint8_t *data,
                        std::size_t length, void *user_data) {
    self(user_data).on_data(id, data, length);
    return 0;
  }

  static int frame_sent(nghttp2_session *, const nghttp2_frame *frame, void *user_data) {
    if ((frame->hd.type == NGHTTP2_HEADERS || frame->hd.type == NGHTTP2_DATA) &&
        (frame->hd.flags & NGHTTP2_FLAG_END_STREAM)) {
      self(user_data).on_end_stream_sent(frame->hd.stream_id);
    }
    return 0;
  }

  static int stream_closed(nghttp2_session *, std::int32_t id, std::uint32_t, void *user_data) {
    self(user_data).on_stream_closed(id);
    return 0;
  }

  static void install(nghttp2_session_callbacks *callbacks) {
    nghttp2_session_callbacks_set_on_begin_headers_callback(callbacks, begin_headers);
    nghttp2_session_callbacks_set_on_header_callback(callbacks, header);
    nghttp2_session_callbacks_set_on_frame_recv_callback(callbacks, frame_received);
    nghttp2_session_callbacks_set_on_data_chunk_recv_callback(callbacks, data_chunk);
    nghttp2_session_callbacks_set_on_frame_send_callback(callbacks, frame_sent);
    nghttp2_session_callbacks_set_on_stream_close_callback(callbacks, stream_closed);
  }
};

H2ServerConnection::H2ServerConnection(TlsStream stream, asio::ip::tcp::endpoint peer,
                                       H2ServerSettings settings, StreamHandler handler)
    : stream_(std::move(stream)),
      peer_(std::move(peer)),
      settings_(settings),
      handler_(std::move(handler)),
      write_signal_(stream_.get_executor()),
      watch_(stream_.get_executor()),
      last_activity_(Clock::now()) {}

H2ServerConnection::~H2ServerConnection() {
  if (session_ != nullptr) nghttp2_session_del(session_);
}

bool H2ServerConnection::open_session() {
  const nghttp2_settings_entry settings[] = {
      {NGHTTP2_SETTINGS_MAX_CONCURRENT_STREAMS, settings_.max_concurrent_streams},
      {NGHTTP2_SETTINGS_INITIAL_WINDOW_SIZE, settings_.stream_window},
  };
  session_ = h2_open_session(H2Side::server, &H2ServerCallbacks::install, this, settings,
                             std::size(settings), settings_.connection_window);
  return session_ != nullptr;
}

asio::awaitable<void> H2ServerConnection::run() {
  using namespace asio::experimental::awaitable_operators;
  auto self = shared_from_this();
  if (!open_session()) {
    core::engine_log().error("could not set up an HTTP/2 session for {}",
                             peer_.address().to_string());
    co_return;
  }
  beast::get_lowest_layer(stream_).expires_never();
  // The client's preface and first request are due within the head deadline.
  watch_by(Clock::now() + settings_.deadlines.request_head);
  co_await (read_loop() && write_loop() && deadline_watch());
}

void H2ServerConnection::shutdown_gracefully() {
  if (closed_) return;
  if (nghttp2_submit_goaway(session_, NGHTTP2_FLAG_NONE,
                            nghttp2_session_get_last_proc_stream_id(session_), NGHTTP2_NO_ERROR,
                            nullptr, 0) != 0) {
    terminate();
    return;
  }
  signal_write();
}

void H2ServerConnection::terminate() {
  if (closed_) return;
  closed_ = true;
  boost::system::error_code ignored;
  beast::get_lowest_layer(stream_).socket().close(ignored);
  write_signal_.cancel();
  watch_.cancel();
  auto streams = std::move(streams_);
  streams_.clear();
  for (auto &[id, stream] : streams) {
    if (stream->body) stream->body->close();
    stream->close();
  }
}

asio::awaitable<void> H2ServerConnection::read_loop() {
  std::vector<std::uint8_t> buffer(kReadBufferBytes);
  while (!closed_) {
    auto [error, bytes] = co_await stream_.async_read_some(asio::buffer(buffer), kUseTuple);
    if (error || closed_) break;
    if (!h2_receive(session_, buffer.data(), bytes)) break;
    signal_write();
    if (!nghttp2_session_want_read(session_) && !nghttp2_session_want_write(session_)) break;
  }
  terminate();
}

asio::awaitable<void> H2ServerConnection::write_loop() {
  // Room for the largest batch at once: grown by appending, the batch would
  // end up twice that size, for every connection.
  std::string out;
  out.reserve(kWriteBatchRoom);
  while (!closed_) {
    out.clear();
    if (!h2_collect_output(session_, out, kWriteBatchBytes)) break;
    if (out.empty()) {
      if (!nghttp2_session_want_read(session_) && !nghttp2_session_want_write(session_)) break;
      write_signal_.expires_at(Clock::time_point::max());
      co_await write_signal_.async_wait(kUseTuple);
      continue;
    }
    beast::get_lowest_layer(stream_).expires_after(settings_.deadlines.body_write);
    auto [error, written] = co_await asio::async_write(stream_, asio::buffer(out), kUseTuple);
    beast::get_lowest_layer(stream_).expires_never();
    if (error) break;
  }
  terminate();
}

void H2ServerConnection::watch_by(Clock::time_point at) {
  if (at >= watch_at_) return;
  watch_at_ = at;
  watch_.cancel();
}

H2ServerConnection::Clock::time_point H2ServerConnection::next_deadline() const {
  const auto &deadlines = settings_.deadlines;
  auto next = Clock::time_point::max();
  if (header_block_since_) next = std::min(next, *header_block_since_ + deadlines.request_head);
  if (streams_.empty()) {
    next = std::min(next, last_activity_ +
                              (preface_seen_ ? deadlines.idle_keep_alive : deadlines.request_head));
  }
  for (const auto &[id, stream] : streams_) {
    if (stream->answer_pending_) {
      next = std::min(next, stream->last_progress_ + deadlines.body_write);
    }
  }
  return next;
}

void H2ServerConnection::enforce_deadlines() {
  const auto now = Clock::now();
  const auto &deadlines = settings_.deadlines;
  if (header_block_since_ && now - *header_block_since_ >= deadlines.request_head) {
    core::engine_log().debug("HTTP/2 client {} left a header block unfinished; closing",
                             peer_.address().to_string());
    terminate();
    return;
  }
  if (streams_.empty()) {
    const auto limit = preface_seen_ ? deadlines.idle_keep_alive : deadlines.request_head;
    if (now - last_activity_ >= limit) {
      // Idle too long, or no request in time: say goodbye; the loops end
      // once the GOAWAY went out.
      nghttp2_session_terminate_session(session_, NGHTTP2_NO_ERROR);
      signal_write();
      last_activity_ = now;  // the write deadline covers the GOAWAY itself
    }
    return;
  }
  std::vector<std::int32_t> stalled;
  for (const auto &[id, stream] : streams_) {
    if (stream->answer_pending_ && now - stream->last_progress_ >= deadlines.body_write) {
      stalled.push_back(id);
    }
  }
  for (const std::int32_t id : stalled) {
    core::engine_log().debug("HTTP/2 client {} took no answer bytes on stream {} in time; reset",
                             peer_.address().to_string(), id);
    if (H2ServerStream *stream = find(id)) stream->answer_pending_ = false;
    reset(id, NGHTTP2_CANCEL);
  }
}

asio::awaitable<void> H2ServerConnection::deadline_watch() {
  while (!closed_) {
    watch_.expires_at(watch_at_);
    co_await watch_.async_wait(kUseTuple);
    if (closed_) break;
    if (Clock::now() >= watch_at_) enforce_deadlines();
    watch_at_ = Clock::time_point::max();
    if (!closed_) watch_by(next_deadline());
  }
}

H2ServerStream *H2ServerConnection::find(std::int32_t id) const {
  const auto found = streams_.find(id);
  return found == streams_.end() ? nullptr : found->second.get();
}

asio::awaitable<void> H2ServerConnection::serve_stream(std::shared_ptr<H2ServerConnection> self,
                                                       std::shared_ptr<H2ServerStream> stream) {
  try {
    co_await self->handler_(stream);
    co_return;
  } catch (const std::exception &e) {
    core::engine_log().error("HTTP/2 stream {} of {} failed: {}", stream->id(),
                             self->peer_.address().to_string(), e.what());
  } catch (...) {
    core::engine_log().error("HTTP/2 stream {} of {} failed with an unknown exception",
                             stream->id(), self->peer_.address().to_string());
  }
  stream->reset();
}

bool H2ServerConnection::submit(H2ServerStream &stream, const nghttp2_nv *fields, std::size_t count,
                                bool with_body) {
  if (closed_ || !streams_.contains(stream.id())) return false;
  if (!h2_submit_response(session_, stream.id(), fields, count, with_body ? &stream : nullptr)) {
    reset(stream.id(), NGHTTP2_INTERNAL_ERROR);
    return false;
  }
  if (with_body) watch_by(stream.last_progress_ + settings_.deadlines.body_write);
  signal_write();
  return true;
}

void H2ServerConnection::resume(std::int32_t id) {
  if (closed_) return;
  if (nghttp2_session_resume_data(session_, id) != 0) return;  // the stream is gone
  signal_write();
}

void H2ServerConnection::reset(std::int32_t id, std::uint32_t error_code) {
  if (closed_) return;
  if (nghttp2_submit_rst_stream(session_, NGHTTP2_FLAG_NONE, id, error_code) != 0) {
    terminate();
    return;
  }
  signal_write();
}

void H2ServerConnection::give_back(std::int32_t id, std::size_t bytes) {
  if (closed_ || bytes == 0) return;
  // A stream that closed meanwhile owes its bytes to the connection only.
  if (nghttp2_session_consume(session_, id, bytes) != 0) {
    nghttp2_session_consume_connection(session_, bytes);
  }
  signal_write();
}

void H2ServerConnection::on_begin_headers(std::int32_t id) {
  preface_seen_ = true;
  header_block_since_ = Clock::now();
  watch_by(*header_block_since_ + settings_.deadlines.request_head);
  auto stream = std::make_shared<H2ServerStream>(shared_from_this(), id, stream_.get_executor());
  streams_[id] = std::move(stream);
}

int H2ServerConnection::on_header(std::int32_t id, std::string_view name, std::string_view value) {
  H2ServerStream *stream = find(id);
  if (stream == nullptr) return 0;
  stream->head_bytes_ += name.size() + value.size() + 32;
  if (stream->head_bytes_ > settings_.max_header_bytes) {
    stream->head_too_large = true;
    return 0;
  }
  if (name == ":method") {
    stream->method = value;
  } else if (name == ":scheme") {
    stream->scheme = value;
  } else if (name == ":authority") {
    stream->authority = value;
  } else if (name == ":path") {
    stream->path = value;
  } else if (!name.empty() && name.front() != ':') {
    stream->headers.add(std::string(name), std::string(value));
  }
  return 0;
}

void H2ServerConnection::on_request_head(std::int32_t id, bool end_stream) {
  const auto found = streams_.find(id);
  if (found == streams_.end()) return;
  std::shared_ptr<H2ServerStream> stream = found->second;
  std::weak_ptr<H2ServerConnection> weak = weak_from_this();
  stream->body = std::make_shared<H2RequestBody>(
      stream_.get_executor(), settings_.deadlines.body_read, [weak, id](std::size_t bytes) {
        if (auto self = weak.lock()) self->give_back(id, bytes);
      });
  if (end_stream) stream->body->end();
  asio::co_spawn(stream_.get_executor(), serve_stream(shared_from_this(), std::move(stream)),
                 logging_completion("HTTP/2 stream"));
}

void H2ServerConnection::on_body_end(std::int32_t id) {
  H2ServerStream *stream = find(id);
  if (stream != nullptr && stream->body) stream->body->end();
}

void H2ServerConnection::on_data(std::int32_t id, const std::uint8_t *data, std::size_t length) {
  H2ServerStream *stream = find(id);
  if (stream == nullptr || !stream->body) {
    nghttp2_session_consume_connection(session_, length);
    signal_write();
    return;
  }
  stream->body->receive(data, length);
}

void H2ServerConnection::on_end_stream_sent(std::int32_t id) {
  H2ServerStream *stream = find(id);
  if (stream == nullptr) return;
  stream->answer_pending_ = false;
  // The answer is complete while the client still sends a body nobody reads.
  if (stream->body && !stream->body->ended()) {
    nghttp2_submit_rst_stream(session_, NGHTTP2_FLAG_NONE, id, NGHTTP2_NO_ERROR);
  }
}

void H2ServerConnection::on_stream_closed(std::int32_t id) {
  const auto found = streams_.find(id);
  if (found == streams_.end()) return;
  std::shared_ptr<H2ServerStream> stream = std::move(found->second);
  streams_.erase(found);
  if (stream->body) {
    const std::size_t unread = stream->body->close();
    if (unread > 0) nghttp2_session_consume_connection(session_, unread);
  }
  stream->close();
  if (streams_.empty()) {
    last_activity_ = Clock::now();
    watch_by(last_activity_ + settings_.deadlines.idle_keep_alive);
  }
}

}  // namespace vesk::transport
