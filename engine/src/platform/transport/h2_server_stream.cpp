#include "platform/transport/h2_server_stream.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <cctype>
#include <string_view>
#include <utility>
#include <vector>

#include "core/logger.h"
#include "platform/transport/h2_server_connection.h"

namespace vesk::transport {
namespace {

namespace asio = boost::asio;

// Fields about one HTTP/1 connection, which HTTP/2 forbids.
constexpr std::string_view kConnectionFields[] = {"connection", "keep-alive", "proxy-connection",
                                                  "transfer-encoding", "upgrade"};

std::string lower_case(std::string_view text) {
  std::string lower(text);
  for (char &c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

bool can_carry(const std::string &name, const std::string &value) {
  for (std::string_view field : kConnectionFields) {
    if (name == field) return false;
  }
  return nghttp2_check_header_name(reinterpret_cast<const std::uint8_t *>(name.data()),
                                   name.size()) &&
         nghttp2_check_header_value(reinterpret_cast<const std::uint8_t *>(value.data()),
                                    value.size());
}

nghttp2_nv field(const std::string &name, const std::string &value) {
  return nghttp2_nv{reinterpret_cast<std::uint8_t *>(const_cast<char *>(name.data())),
                    reinterpret_cast<std::uint8_t *>(const_cast<char *>(value.data())), name.size(),
                    value.size(), NGHTTP2_NV_FLAG_NONE};
}

}  // namespace

H2ServerStream::H2ServerStream(std::shared_ptr<H2ServerConnection> connection, std::int32_t id,
                               asio::any_io_executor executor)
    : connection_(std::move(connection)), id_(id), pump_signal_(std::move(executor)) {}

bool H2ServerStream::submit(unsigned status, const Headers &fields, bool with_body) {
  if (body) body->stop_reading();
  if (closed_) return false;
  std::vector<std::pair<std::string, std::string>> texts;
  texts.reserve(fields.size() + 1);
  texts.emplace_back(":status", std::to_string(status));
  for (const HeaderField &header : fields) {
    std::string name = lower_case(header.name);
    if (!can_carry(name, header.value)) {
      core::engine_log().debug("dropped an answer field that HTTP/2 cannot carry: {}", header.name);
      continue;
    }
    texts.emplace_back(std::move(name), header.value);
  }
  std::vector<nghttp2_nv> nva;
  nva.reserve(texts.size());
  for (const auto &[name, value] : texts) nva.push_back(field(name, value));
  if (with_body) {
    answer_pending_ = true;
    last_progress_ = std::chrono::steady_clock::now();
  }
  return connection_->submit(*this, nva.data(), nva.size(), with_body);
}

void H2ServerStream::respond(unsigned status, const Headers &fields, std::string answer_body,
                             bool send_body) {
  const bool with_body = send_body && !answer_body.empty();
  if (with_body) {
    answer_.push(std::move(answer_body));
    answer_.finish();
  }
  submit(status, fields, with_body);
}

asio::awaitable<void> H2ServerStream::respond_streaming(unsigned status, const Headers &fields,
                                                        std::shared_ptr<BodySource> source) {
  if (!submit(status, fields, true)) co_return;
  for (;;) {
    // The next piece is read once the last one has left: with hundreds of
    // streams in flight, what each one holds ahead of its client is what
    // the engine's memory is made of. The client's pace reaches the origin
    // through the origin connection's receive window instead, and the
    // connection has other streams' frames to send in the meantime.
    while (answer_.queued() > 0 && !closed_) {
      pump_signal_.expires_at(std::chrono::steady_clock::time_point::max());
      co_await pump_signal_.async_wait(asio::as_tuple(asio::use_awaitable));
    }
    if (closed_) co_return;
    BodyChunk chunk = co_await source->read();
    if (closed_) co_return;
    if (chunk.error) {
      core::engine_log().warn("an answer body broke off on HTTP/2 stream {}: {}", id_,
                              chunk.error.message());
      reset();
      co_return;
    }
    if (chunk.end) {
      answer_.finish();
    } else {
      answer_.push(std::move(chunk.data));
    }
    connection_->resume(id_);
    if (chunk.end) co_return;
  }
}

void H2ServerStream::reset() {
  if (body) body->stop_reading();
  if (closed_) return;
  connection_->reset(id_, NGHTTP2_INTERNAL_ERROR);
}

H2Pull H2ServerStream::pull(std::uint8_t *buffer, std::size_t length) {
  const H2Pull pulled = answer_.pull(buffer, length);
  if (pulled.count > 0) {
    last_progress_ = std::chrono::steady_clock::now();
    pump_signal_.cancel();
  }
  if (pulled.end) answer_pending_ = false;
  return pulled;
}

void H2ServerStream::close() {
  closed_ = true;
  answer_pending_ = false;
  pump_signal_.cancel();
}

}  // namespace vesk::transport
