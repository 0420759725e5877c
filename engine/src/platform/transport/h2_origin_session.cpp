#include "platform/transport/h2_origin_session.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http/status.hpp>
#include <charconv>
#include <vector>

#include "core/logger.h"
#include "platform/transport/coroutine_failure.h"
#include "platform/transport/h2_origin_body.h"
#include "platform/transport/h2_request_head.h"
#include "platform/transport/hop_by_hop.h"
#include "platform/transport/nghttp2_shim.h"

namespace vesk::transport {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);
constexpr std::size_t kReadBytes = 16 * 1024;
constexpr std::size_t kWriteBatchBytes = 64 * 1024;
constexpr std::size_t kHeaderLimit = 64 * 1024;
constexpr std::size_t kUploadHighWater = 64 * 1024;
// Each answer may have this much unread body in flight (the proxy buffers
// no more per stream). The connection's window is given back as DATA
// arrives, so one slow browser never stalls the other streams.
constexpr std::int32_t kStreamWindow = 256 * 1024;
constexpr std::int32_t kConnectionWindow = 4 * 1024 * 1024;

nghttp2_nv field(const std::string &name, const std::string &value) {
  return nghttp2_nv{reinterpret_cast<std::uint8_t *>(const_cast<char *>(name.data())),
                    reinterpret_cast<std::uint8_t *>(const_cast<char *>(value.data())), name.size(),
                    value.size(), NGHTTP2_NV_FLAG_NONE};
}

std::string reason_phrase(unsigned status) {
  const auto known = beast::http::int_to_status(status);
  if (known == beast::http::status::unknown) return "";
  return std::string(beast::http::obsolete_reason(known));
}

}  // namespace

// The nghttp2 callbacks, forwarding to the session.
struct H2OriginCallbacks {
  static H2OriginSession &self(void *user_data) {
    return *static_cast<H2OriginSession *>(user_data);
  }

  static int header(nghttp2_session *, const nghttp2_frame *frame, const std::uint8_t *name,
                    std::size_t name_length, const std::uint8_t *value, std::size_t value_length,
                    std::uint8_t, void *user_data) {
    if (frame->hd.type != NGHTTP2_HEADERS) return 0;
    return self(user_data).on_header(frame->hd.stream_id,
                                     {reinterpret_cast<const char *>(name), name_length},
                                     {reinterpret_cast<const char *>(value), value_length});
  }

  static int frame_received(nghttp2_session *, const nghttp2_frame *frame, void *user_data) {
    const bool end_stream = (frame->hd.flags & NGHTTP2_FLAG_END_STREAM) != 0;
    switch (frame->hd.type) {
      case NGHTTP2_HEADERS:
        self(user_data).on_head_end(frame->hd.stream_id, end_stream);
        break;
      case NGHTTP2_DATA:
        if (end_stream) self(user_data).on_body_end(frame->hd.stream_id);
        break;
      case NGHTTP2_GOAWAY:
        self(user_data).on_goaway(frame->goaway.last_stream_id, frame->goaway.error_code);
        break;
      default:
        break;
    }
    return 0;
  }

  static int data_chunk(nghttp2_session *, std::uint8_t, std::int32_t stream_id,
                        const std::uint8_t *data, std::size_t length, void *user_data) {
    self(user_data).on_data(stream_id, data, length);
    return 0;
  }

  static int frame_sent(nghttp2_session *, const nghttp2_frame *frame, void *user_data) {
    if (frame->hd.type == NGHTTP2_HEADERS) self(user_data).on_request_sent(frame->hd.stream_id);
    return 0;
  }

  static int frame_not_sent(nghttp2_session *, const nghttp2_frame *frame, int, void *user_data) {
    if (frame->hd.type == NGHTTP2_HEADERS) self(user_data).on_request_not_sent(frame->hd.stream_id);
    return 0;
  }

  static int stream_closed(nghttp2_session *, std::int32_t stream_id, std::uint32_t error_code,
                           void *user_data) {
    self(user_data).on_stream_closed(stream_id, error_code);
    return 0;
  }

  static void install(nghttp2_session_callbacks *callbacks) {
    nghttp2_session_callbacks_set_on_header_callback(callbacks, header);
    nghttp2_session_callbacks_set_on_frame_recv_callback(callbacks, frame_received);
    nghttp2_session_callbacks_set_on_data_chunk_recv_callback(callbacks, data_chunk);
    nghttp2_session_callbacks_set_on_frame_send_callback(callbacks, frame_sent);
    nghttp2_session_callbacks_set_on_frame_not_send_callback(callbacks, frame_not_sent);
    nghttp2_session_callbacks_set_on_stream_close_callback(callbacks, stream_closed);
  }
};

std::shared_ptr<H2OriginSession> H2OriginSession::start(TlsStream stream, std::string origin_key,
                                                        const Deadlines &deadlines) {
  auto session =
      std::make_shared<H2OriginSession>(std::move(stream), std::move(origin_key), deadlines);
  if (!session->open_session()) return nullptr;
  auto executor = session->stream_.get_executor();
  asio::co_spawn(executor, run(session), logging_completion("HTTP/2 origin connection"));
  return session;
}

H2OriginSession::H2OriginSession(TlsStream stream, std::string origin_key,
                                 const Deadlines &deadlines)
    : stream_(std::move(stream)),
      origin_key_(std::move(origin_key)),
      deadlines_(deadlines),
      write_signal_(stream_.get_executor()),
      idle_timer_(stream_.get_executor()),
      last_activity_(std::chrono::steady_clock::now()) {}

H2OriginSession::~H2OriginSession() {
  if (session_ != nullptr) nghttp2_session_del(session_);
}

bool H2OriginSession::open_session() {
  const nghttp2_settings_entry settings[] = {{NGHTTP2_SETTINGS_ENABLE_PUSH, 0},
                                             {NGHTTP2_SETTINGS_INITIAL_WINDOW_SIZE, kStreamWindow}};
  session_ = h2_open_session(H2Side::client, &H2OriginCallbacks::install, this, settings,
                             std::size(settings), kConnectionWindow);
  return session_ != nullptr;
}

bool H2OriginSession::accepts_streams() const {
  if (closed_ || going_away_) return false;
  const std::uint32_t limit =
      nghttp2_session_get_remote_settings(session_, NGHTTP2_SETTINGS_MAX_CONCURRENT_STREAMS);
  return streams_.size() < limit;
}

asio::awaitable<void> H2OriginSession::run(std::shared_ptr<H2OriginSession> self) {
  using namespace boost::asio::experimental::awaitable_operators;
  co_await (self->read_loop() && self->write_loop() && self->idle_watch());
}

asio::awaitable<void> H2OriginSession::read_loop() {
  std::vector<std::uint8_t> buffer(kReadBytes);
  std::string why = "the origin closed the connection";
  while (!closed_) {
    // No deadline here: streams time out on their own, and the idle watch
    // closes a connection that carries none.
    auto [ec, n] = co_await stream_.async_read_some(asio::buffer(buffer), kTuple);
    if (closed_) break;
    if (ec) {
      why = "the connection to the origin broke: " + ec.message();
      break;
    }
    if (!h2_receive(session_, buffer.data(), n)) {
      why = "the origin broke the HTTP/2 protocol";
      break;
    }
    signal_write();
  }
  terminate(why);
}

asio::awaitable<void> H2OriginSession::write_loop() {
  std::string out;
  while (!closed_) {
    out.clear();
    if (!h2_collect_output(session_, out, kWriteBatchBytes)) break;
    if (!out.empty()) {
      beast::get_lowest_layer(stream_).expires_after(deadlines_.upstream_body);
      auto [ec, n] = co_await asio::async_write(stream_, asio::buffer(out), kTuple);
      beast::get_lowest_layer(stream_).expires_never();
      if (ec) break;
      continue;
    }
    if (nghttp2_session_want_read(session_) == 0 && nghttp2_session_want_write(session_) == 0) {
      break;
    }
    write_signal_.expires_at(std::chrono::steady_clock::time_point::max());
    co_await write_signal_.async_wait(kTuple);
  }
  terminate("the connection to the origin ended");
}

asio::awaitable<void> H2OriginSession::idle_watch() {
  while (!closed_ && !going_away_) {
    if (streams_.empty()) {
      idle_timer_.expires_at(last_activity_ + deadlines_.upstream_idle);
    } else {
      idle_timer_.expires_after(deadlines_.upstream_idle);
    }
    co_await idle_timer_.async_wait(kTuple);
    if (closed_ || going_away_) break;
    if (streams_.empty() &&
        std::chrono::steady_clock::now() - last_activity_ >= deadlines_.upstream_idle) {
      // GOAWAY, then the writer ends the connection once it went out.
      going_away_ = true;
      nghttp2_session_terminate_session(session_, NGHTTP2_NO_ERROR);
      signal_write();
    }
  }
}

void H2OriginSession::terminate(const std::string &why) {
  if (closed_) return;
  closed_ = true;
  boost::system::error_code ignored;
  beast::get_lowest_layer(stream_).socket().close(ignored);
  write_signal_.cancel();
  idle_timer_.cancel();
  auto streams = std::move(streams_);
  streams_.clear();
  for (auto &[id, stream] : streams) {
    stream->close(asio::error::connection_aborted, why + " (" + origin_key_ + ")");
  }
}

H2OriginStream *H2OriginSession::find(std::int32_t stream_id) const {
  const auto found = streams_.find(stream_id);
  return found == streams_.end() ? nullptr : found->second.get();
}

asio::awaitable<H2Outcome> H2OriginSession::exchange(const OriginRequest &request,
                                                     const OriginAddress &address) {
  auto self = shared_from_this();
  H2Outcome outcome;
  auto stream = std::make_shared<H2OriginStream>(stream_.get_executor());
  stream->upload = request.body;
  const auto head = h2_request_head(request, address);
  std::vector<nghttp2_nv> fields;
  fields.reserve(head.size());
  for (const auto &[name, value] : head) fields.push_back(field(name, value));
  const std::int32_t id = h2_submit_request(session_, fields.data(), fields.size(),
                                            request.body ? stream.get() : nullptr);
  if (id < 0) {
    // Stream ids used up (or the session refuses): a new connection.
    going_away_ = true;
    outcome.retry = true;
    outcome.error = std::string("HTTP/2 request refused: ") + nghttp2_strerror(id);
    outcome.failure = asio::error::connection_refused;
    co_return outcome;
  }
  stream->id = id;
  streams_[id] = stream;
  last_activity_ = std::chrono::steady_clock::now();
  signal_write();

  while (!stream->head_done && !stream->closed) {
    stream->answer_signal.expires_after(deadlines_.upstream_answer_head);
    auto [ec] = co_await stream->answer_signal.async_wait(kTuple);
    if (!ec && !stream->head_done && !stream->closed) {
      cancel(id);
      co_await upload_settled(stream);
      outcome.error = "the origin sent no answer in time (" + origin_key_ + ")";
      outcome.failure = asio::error::timed_out;
      co_return outcome;
    }
  }
  co_await upload_settled(stream);
  if (!stream->head_done) {
    outcome.retry = stream->refused && !stream->upload_started;
    outcome.error = !stream->upload_error.empty() ? stream->upload_error : stream->reason;
    outcome.failure = stream->upload_failure ? stream->upload_failure : stream->error;
    co_return outcome;
  }
  outcome.answer = make_answer(stream);
  co_return outcome;
}

asio::awaitable<void> H2OriginSession::upload_settled(std::shared_ptr<H2OriginStream> stream) {
  while (stream->pump_running) {
    stream->answer_signal.expires_at(std::chrono::steady_clock::time_point::max());
    co_await stream->answer_signal.async_wait(kTuple);
  }
}

OriginAnswer H2OriginSession::make_answer(const std::shared_ptr<H2OriginStream> &stream) {
  OriginAnswer answer;
  answer.status = stream->status;
  answer.reason = reason_phrase(stream->status);
  answer.headers = end_to_end(stream->fields);
  if (const auto length = stream->fields.get("content-length")) {
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(length->data(), length->data() + length->size(), value);
    if (ec == std::errc() && end == length->data() + length->size()) answer.content_length = value;
  }
  if (!(stream->body_end && stream->body.empty())) {
    answer.body = std::make_shared<H2OriginBody>(shared_from_this(), stream);
  }
  return answer;
}

asio::awaitable<void> H2OriginSession::pump_upload(std::shared_ptr<H2OriginSession> self,
                                                   std::shared_ptr<H2OriginStream> stream) {
  // Tells the exchange when no read of the request body is in progress any
  // more, however the pump ends.
  struct Settled {
    H2OriginStream &stream;
    ~Settled() {
      stream.pump_running = false;
      stream.answer_signal.cancel();
    }
  } settled{*stream};
  for (;;) {
    while (stream->upload_queued() >= kUploadHighWater && !stream->closed) {
      stream->upload_signal.expires_at(std::chrono::steady_clock::time_point::max());
      co_await stream->upload_signal.async_wait(kTuple);
    }
    if (stream->closed) co_return;
    stream->upload_started = true;
    auto chunk = co_await stream->upload->read();
    if (stream->closed) co_return;
    if (chunk.error) {
      stream->upload_error = "the request body could not be read: " + chunk.error.message();
      stream->upload_failure = chunk.error;
      self->cancel(stream->id);
      co_return;
    }
    if (chunk.end) {
      stream->end_upload();
    } else {
      stream->queue_upload(std::move(chunk.data));
    }
    nghttp2_session_resume_data(self->session_, stream->id);
    self->signal_write();
    if (chunk.end) co_return;
  }
}

void H2OriginSession::consume(std::int32_t stream_id, std::size_t bytes) {
  if (closed_ || bytes == 0) return;
  nghttp2_session_consume_stream(session_, stream_id, bytes);
  signal_write();
}

void H2OriginSession::cancel(std::int32_t stream_id) {
  if (closed_ || find(stream_id) == nullptr) return;
  nghttp2_submit_rst_stream(session_, NGHTTP2_FLAG_NONE, stream_id, NGHTTP2_CANCEL);
  signal_write();
}

int H2OriginSession::on_header(std::int32_t id, std::string_view name, std::string_view value) {
  H2OriginStream *stream = find(id);
  if (stream == nullptr || stream->head_done) return 0;  // trailers are not passed on
  stream->head_bytes += name.size() + value.size();
  if (stream->head_bytes > kHeaderLimit) return NGHTTP2_ERR_TEMPORAL_CALLBACK_FAILURE;
  if (name == ":status") {
    unsigned status = 0;
    std::from_chars(value.data(), value.data() + value.size(), status);
    stream->status = status;
  } else if (!name.empty() && name[0] != ':') {
    stream->fields.add(std::string(name), std::string(value));
  }
  return 0;
}

void H2OriginSession::on_head_end(std::int32_t id, bool end_stream) {
  H2OriginStream *stream = find(id);
  if (stream == nullptr) return;
  if (!stream->head_done) {
    if (stream->status >= 100 && stream->status < 200) {
      // An interim answer: the browser's side gets only the final one.
      stream->status = 0;
      stream->fields = {};
      stream->head_bytes = 0;
      return;
    }
    stream->head_done = true;
  }
  if (end_stream) stream->body_end = true;
  stream->answer_signal.cancel();
}

void H2OriginSession::on_body_end(std::int32_t id) {
  if (H2OriginStream *stream = find(id)) {
    stream->body_end = true;
    stream->answer_signal.cancel();
  }
}

void H2OriginSession::on_data(std::int32_t id, const std::uint8_t *data, std::size_t length) {
  nghttp2_session_consume_connection(session_, length);
  if (H2OriginStream *stream = find(id)) {
    stream->body.append(reinterpret_cast<const char *>(data), length);
    stream->answer_signal.cancel();
  }
}

void H2OriginSession::on_goaway(std::int32_t last_stream_id, std::uint32_t error_code) {
  going_away_ = true;
  for (auto &[id, stream] : streams_) {
    if (id > last_stream_id) stream->refused = true;
  }
  core::engine_log().debug("HTTP/2 origin {} goes away (last stream {}, error {})", origin_key_,
                           last_stream_id, nghttp2_http2_strerror(error_code));
}

void H2OriginSession::on_request_sent(std::int32_t id) {
  const auto found = streams_.find(id);
  if (found == streams_.end() || !found->second->upload) return;
  found->second->pump_running = true;
  asio::co_spawn(stream_.get_executor(), pump_upload(shared_from_this(), found->second),
                 logging_completion("HTTP/2 request body upload"));
}

void H2OriginSession::on_request_not_sent(std::int32_t id) {
  const auto found = streams_.find(id);
  if (found == streams_.end()) return;
  auto stream = found->second;
  streams_.erase(found);
  stream->refused = true;
  stream->close(asio::error::connection_aborted,
                "the request could not be sent (" + origin_key_ + ")");
  if (streams_.empty()) last_activity_ = std::chrono::steady_clock::now();
}

void H2OriginSession::on_stream_closed(std::int32_t id, std::uint32_t error_code) {
  const auto found = streams_.find(id);
  if (found == streams_.end()) return;
  auto stream = found->second;
  streams_.erase(found);
  if (error_code == NGHTTP2_REFUSED_STREAM) stream->refused = true;
  std::string why = error_code == NGHTTP2_NO_ERROR ? "the origin ended the stream early"
                                                   : std::string("the origin reset the stream: ") +
                                                         nghttp2_http2_strerror(error_code);
  stream->close(asio::error::connection_reset, why + " (" + origin_key_ + ")");
  if (streams_.empty()) last_activity_ = std::chrono::steady_clock::now();
}

}  // namespace vesk::transport
