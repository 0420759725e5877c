#include "platform/http/h2_session.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <cctype>

#include "core/logger.h"
#include "platform/http/coroutine_failure.h"
#include "platform/http/dispatch.h"
#include "platform/http/h2_stream.h"
#include "platform/http/nghttp2_shim.h"
#include "platform/http/request_target.h"
#include "platform/http/response_framing.h"

namespace vesk::http {

namespace asio = boost::asio;
namespace beast = boost::beast;

namespace {

constexpr auto kUseTuple = asio::as_tuple(asio::use_awaitable);
constexpr std::size_t kReadBufferBytes = 16 * 1024;
constexpr std::size_t kWriteBatchBytes = 64 * 1024;
// Each stream may have this much unread body in flight; the connection as a
// whole somewhat more.
constexpr std::uint32_t kStreamWindowBytes = 1024 * 1024;
constexpr std::int32_t kConnectionWindowBytes = 16 * 1024 * 1024;

H2Stream *stream_of(nghttp2_session *session, std::int32_t id) {
  return static_cast<H2Stream *>(nghttp2_session_get_stream_user_data(session, id));
}

std::string lower_case(std::string_view text) {
  std::string lower(text);
  for (char &c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

nghttp2_nv field(const std::string &name, const std::string &value) {
  return nghttp2_nv{reinterpret_cast<std::uint8_t *>(const_cast<char *>(name.data())),
                    reinterpret_cast<std::uint8_t *>(const_cast<char *>(value.data())), name.size(),
                    value.size(), NGHTTP2_NV_FLAG_NONE};
}

}  // namespace

// The nghttp2 callbacks, forwarding to the session.
struct H2Callbacks {
  static H2Session &session(void *user_data) { return *static_cast<H2Session *>(user_data); }

  static int on_begin_headers(nghttp2_session *, const nghttp2_frame *frame, void *user_data) {
    if (frame->hd.type == NGHTTP2_HEADERS && frame->headers.cat == NGHTTP2_HCAT_REQUEST) {
      session(user_data).begin_stream(frame->hd.stream_id);
    }
    return 0;
  }

  static int on_header(nghttp2_session *native, const nghttp2_frame *frame,
                       const std::uint8_t *name, std::size_t name_length, const std::uint8_t *value,
                       std::size_t value_length, std::uint8_t, void *user_data) {
    if (frame->hd.type != NGHTTP2_HEADERS || frame->headers.cat != NGHTTP2_HCAT_REQUEST) return 0;
    if (H2Stream *stream = stream_of(native, frame->hd.stream_id)) {
      session(user_data).on_header(
          *stream, std::string_view(reinterpret_cast<const char *>(name), name_length),
          std::string_view(reinterpret_cast<const char *>(value), value_length));
    }
    return 0;
  }

  static int on_frame_recv(nghttp2_session *native, const nghttp2_frame *frame, void *user_data) {
    if (frame->hd.type != NGHTTP2_HEADERS && frame->hd.type != NGHTTP2_DATA) return 0;
    H2Stream *stream = stream_of(native, frame->hd.stream_id);
    if (!stream) return 0;
    if (frame->hd.flags & NGHTTP2_FLAG_END_STREAM) stream->end_body();
    if (frame->hd.type == NGHTTP2_HEADERS && frame->headers.cat == NGHTTP2_HCAT_REQUEST) {
      session(user_data).on_request_head(*stream);
    }
    return 0;
  }

  static int on_data_chunk(nghttp2_session *native, std::uint8_t, std::int32_t id,
                           const std::uint8_t *data, std::size_t length, void *user_data) {
    if (H2Stream *stream = stream_of(native, id)) {
      stream->receive(data, length);
    } else {
      nghttp2_session_consume(native, id, length);
    }
    return 0;
  }

  static int on_stream_close(nghttp2_session *, std::int32_t id, std::uint32_t, void *user_data) {
    session(user_data).on_stream_closed(id);
    return 0;
  }

  static int on_frame_send(nghttp2_session *, const nghttp2_frame *frame, void *user_data) {
    if ((frame->hd.type == NGHTTP2_HEADERS || frame->hd.type == NGHTTP2_DATA) &&
        (frame->hd.flags & NGHTTP2_FLAG_END_STREAM)) {
      session(user_data).on_end_stream_sent(frame->hd.stream_id);
    }
    return 0;
  }
};

H2Session::H2Session(Worker &worker, TlsStream stream, asio::ip::tcp::endpoint peer)
    : worker_(worker),
      stream_(std::move(stream)),
      peer_(std::move(peer)),
      write_signal_(worker.context()),
      idle_timer_(worker.context()),
      read_buffer_(kReadBufferBytes) {}

H2Session::~H2Session() {
  if (session_) nghttp2_session_del(session_);
}

bool H2Session::open_session() {
  nghttp2_session_callbacks *callbacks = nullptr;
  if (nghttp2_session_callbacks_new(&callbacks) != 0) return false;
  nghttp2_session_callbacks_set_on_begin_headers_callback(callbacks, H2Callbacks::on_begin_headers);
  nghttp2_session_callbacks_set_on_header_callback(callbacks, H2Callbacks::on_header);
  nghttp2_session_callbacks_set_on_frame_recv_callback(callbacks, H2Callbacks::on_frame_recv);
  nghttp2_session_callbacks_set_on_data_chunk_recv_callback(callbacks, H2Callbacks::on_data_chunk);
  nghttp2_session_callbacks_set_on_stream_close_callback(callbacks, H2Callbacks::on_stream_close);
  nghttp2_session_callbacks_set_on_frame_send_callback(callbacks, H2Callbacks::on_frame_send);
  nghttp2_option *option = nullptr;
  if (nghttp2_option_new(&option) != 0) {
    nghttp2_session_callbacks_del(callbacks);
    return false;
  }
  nghttp2_option_set_no_auto_window_update(option, 1);
  const int created = nghttp2_session_server_new2(&session_, callbacks, this, option);
  nghttp2_option_del(option);
  nghttp2_session_callbacks_del(callbacks);
  if (created != 0) return false;

  const nghttp2_settings_entry settings[] = {
      {NGHTTP2_SETTINGS_MAX_CONCURRENT_STREAMS, worker_.options().max_concurrent_streams},
      {NGHTTP2_SETTINGS_INITIAL_WINDOW_SIZE, kStreamWindowBytes},
  };
  return nghttp2_submit_settings(session_, NGHTTP2_FLAG_NONE, settings, std::size(settings)) == 0 &&
         nghttp2_session_set_local_window_size(session_, NGHTTP2_FLAG_NONE, 0,
                                               kConnectionWindowBytes) == 0;
}

asio::awaitable<void> H2Session::run() {
  using namespace asio::experimental::awaitable_operators;
  auto self = shared_from_this();
  SessionRegistration registration(worker_, *this);
  if (!open_session()) {
    core::engine_log().error("could not set up an HTTP/2 session for {}",
                             peer_.address().to_string());
    co_return;
  }
  beast::get_lowest_layer(stream_).expires_never();
  idle_timer_.expires_after(worker_.options().deadlines.request_head);
  co_await (read_loop() && write_loop() && idle_watch());
}

void H2Session::shutdown_gracefully() {
  if (closed_) return;
  nghttp2_submit_goaway(session_, NGHTTP2_FLAG_NONE,
                        nghttp2_session_get_last_proc_stream_id(session_), NGHTTP2_NO_ERROR,
                        nullptr, 0);
  signal_write();
}

void H2Session::close() {
  terminate();
}

asio::awaitable<void> H2Session::read_loop() {
  while (!closed_) {
    auto [error, bytes] = co_await stream_.async_read_some(asio::buffer(read_buffer_), kUseTuple);
    if (error || closed_) break;
    if (!h2_receive(session_, read_buffer_.data(), bytes)) break;
    signal_write();
    if (!nghttp2_session_want_read(session_) && !nghttp2_session_want_write(session_)) break;
  }
  terminate();
}

asio::awaitable<void> H2Session::write_loop() {
  std::string out;
  while (!closed_) {
    out.clear();
    if (!h2_collect_output(session_, out, kWriteBatchBytes)) break;
    if (out.empty()) {
      if (!nghttp2_session_want_read(session_) && !nghttp2_session_want_write(session_)) break;
      write_signal_.expires_at(asio::steady_timer::time_point::max());
      co_await write_signal_.async_wait(kUseTuple);
      continue;
    }
    beast::get_lowest_layer(stream_).expires_after(worker_.options().deadlines.body_write);
    auto [error, written] = co_await asio::async_write(stream_, asio::buffer(out), kUseTuple);
    if (error) break;
  }
  terminate();
}

asio::awaitable<void> H2Session::idle_watch() {
  while (!closed_) {
    auto [error] = co_await idle_timer_.async_wait(kUseTuple);
    if (closed_) break;
    if (!error && streams_.empty()) {
      // Idle too long (or no preface in time): say goodbye and close.
      nghttp2_submit_goaway(session_, NGHTTP2_FLAG_NONE,
                            nghttp2_session_get_last_proc_stream_id(session_), NGHTTP2_NO_ERROR,
                            nullptr, 0);
      signal_write();
      break;
    }
    if (!error) idle_timer_.expires_at(asio::steady_timer::time_point::max());
  }
}

void H2Session::terminate() {
  if (closed_) return;
  closed_ = true;
  for (auto &[id, stream] : streams_) stream->close();
  idle_timer_.cancel();
  write_signal_.cancel();
  beast::get_lowest_layer(stream_).close();
}

void H2Session::update_idle_timer() {
  if (closed_) return;
  if (streams_.empty()) {
    idle_timer_.expires_after(worker_.options().deadlines.idle_keep_alive);
  } else {
    idle_timer_.expires_at(asio::steady_timer::time_point::max());
  }
}

void H2Session::begin_stream(std::int32_t id) {
  std::weak_ptr<H2Session> weak = weak_from_this();
  auto stream = std::make_shared<H2Stream>(worker_.context().get_executor(), id,
                                           worker_.options().deadlines.body_read,
                                           [weak](std::int32_t stream_id, std::size_t bytes) {
                                             if (auto self = weak.lock())
                                               self->give_back(stream_id, bytes);
                                           });
  stream->head.version = HttpVersion::http_2;
  stream->head.peer = peer_;
  nghttp2_session_set_stream_user_data(session_, id, stream.get());
  const bool was_idle = streams_.empty();
  streams_[id] = std::move(stream);
  if (was_idle) update_idle_timer();
}

void H2Session::on_header(H2Stream &stream, std::string_view name, std::string_view value) {
  stream.head_bytes += name.size() + value.size() + 32;
  if (stream.head_bytes > worker_.options().max_header_bytes) {
    stream.head_too_large = true;
    return;
  }
  Request &head = stream.head;
  if (name == ":method") {
    head.method = value;
  } else if (name == ":scheme") {
    head.scheme = value;
  } else if (name == ":authority") {
    head.authority = value;
  } else if (name == ":path") {
    head.target = value;
  } else if (!name.empty() && name.front() != ':') {
    head.headers.add(std::string(name), std::string(value));
  }
}

void H2Session::on_request_head(H2Stream &stream) {
  auto found = streams_.find(stream.id());
  if (found == streams_.end()) return;
  std::shared_ptr<H2Stream> shared = found->second;
  Request &head = stream.head;
  if (head.target.empty() && head.method == "CONNECT") head.target = head.authority;
  if (stream.head_too_large) {
    respond(stream, Response::text(431, "Request Header Fields Too Large"), false);
    return;
  }
  const std::string authority = head.authority;
  if (!parse_request_target(head)) {
    respond(stream, Response::text(400, "Bad Request"), false);
    return;
  }
  head.authority = authority;
  asio::co_spawn(worker_.context(), serve_stream(shared_from_this(), std::move(shared)),
                 logging_completion("HTTP/2 request"));
}

asio::awaitable<void> H2Session::serve_stream(std::shared_ptr<H2Session> self,
                                              std::shared_ptr<H2Stream> stream) {
  Request request = std::move(stream->head);
  request.body = stream;
  Response response = co_await dispatch(self->worker_.handler(), request);
  self->respond(*stream, std::move(response), request.method == "HEAD");
}

void H2Session::respond(H2Stream &stream, Response response, bool head_request) {
  const std::size_t unread = stream.stop_reading();
  if (closed_) return;
  if (unread > 0) give_back(stream.id(), unread);
  if (!streams_.contains(stream.id())) return;  // the client reset the stream

  const bool send_body = frame_response(response, head_request, true);
  std::vector<std::pair<std::string, std::string>> texts;
  texts.reserve(response.headers.size() + 1);
  texts.emplace_back(":status", std::to_string(response.status));
  for (const HeaderField &header : response.headers) {
    std::string name = lower_case(header.name);
    if (!nghttp2_check_header_name(reinterpret_cast<const std::uint8_t *>(name.data()),
                                   name.size()) ||
        !nghttp2_check_header_value(reinterpret_cast<const std::uint8_t *>(header.value.data()),
                                    header.value.size())) {
      core::engine_log().warn("dropped an answer header that HTTP/2 cannot carry: {}", header.name);
      continue;
    }
    texts.emplace_back(std::move(name), header.value);
  }
  std::vector<nghttp2_nv> fields;
  fields.reserve(texts.size());
  for (const auto &[name, value] : texts) fields.push_back(field(name, value));

  stream.response_body = std::move(response.body);
  stream.response_source = H2ResponseBody{&stream.response_body, 0};
  if (!h2_submit_response(session_, stream.id(), fields.data(), fields.size(),
                          send_body ? &stream.response_source : nullptr)) {
    nghttp2_submit_rst_stream(session_, NGHTTP2_FLAG_NONE, stream.id(), NGHTTP2_INTERNAL_ERROR);
  }
  signal_write();
}

void H2Session::on_end_stream_sent(std::int32_t id) {
  auto found = streams_.find(id);
  // The answer is complete while the client still sends a body nobody reads.
  if (found != streams_.end() && !found->second->body_ended()) {
    nghttp2_submit_rst_stream(session_, NGHTTP2_FLAG_NONE, id, NGHTTP2_NO_ERROR);
  }
}

void H2Session::on_stream_closed(std::int32_t id) {
  auto found = streams_.find(id);
  if (found == streams_.end()) return;
  const std::size_t unread = found->second->close();
  if (unread > 0) nghttp2_session_consume_connection(session_, unread);
  streams_.erase(found);
  if (streams_.empty()) update_idle_timer();
}

void H2Session::give_back(std::int32_t stream_id, std::size_t bytes) {
  if (closed_) return;
  nghttp2_session_consume(session_, stream_id, bytes);
  signal_write();
}

}  // namespace vesk::http
