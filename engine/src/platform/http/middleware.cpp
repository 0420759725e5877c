#include "platform/http/middleware.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <exception>
#include <limits>
#include <memory>
#include <string>

#include "core/logger.h"
#include "platform/transport/http_version.h"

namespace vesk::http {
namespace {

using Next = std::shared_ptr<const Handler>;

bool vary_names_origin(std::string_view vary) {
  std::size_t start = 0;
  while (start <= vary.size()) {
    std::size_t comma = vary.find(',', start);
    if (comma == std::string_view::npos) comma = vary.size();
    std::string_view item = vary.substr(start, comma - start);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    if (transport::header_name_equals(item, "Origin") || item == "*") return true;
    start = comma + 1;
  }
  return false;
}

void add_vary_origin(transport::Headers &headers) {
  const std::optional<std::string_view> vary = headers.get("Vary");
  if (!vary) {
    headers.add("Vary", "Origin");
  } else if (!vary_names_origin(*vary)) {
    headers.set("Vary", std::string(*vary) + ", Origin");
  }
}

Response preflight_answer(const Request &request, std::string origin) {
  Response response;
  response.status = 200;
  response.headers.add("Access-Control-Allow-Origin", std::move(origin));
  response.headers.add("Access-Control-Allow-Methods",
                       std::string(*request.headers.get("Access-Control-Request-Method")));
  if (auto requested = request.headers.get("Access-Control-Request-Headers")) {
    response.headers.add("Access-Control-Allow-Headers", std::string(*requested));
  }
  response.headers.add("Access-Control-Max-Age", "3600");
  response.headers.add("Vary", "Origin");
  return response;
}

boost::asio::awaitable<Response> answer_with_cors(Next next, Request &request) {
  std::string origin_text(*request.headers.get("Origin"));
  if (request.method == "OPTIONS" && request.headers.contains("Access-Control-Request-Method")) {
    co_return preflight_answer(request, std::move(origin_text));
  }
  Response response = co_await (*next)(request);
  response.headers.set("Access-Control-Allow-Origin", std::move(origin_text));
  add_vary_origin(response.headers);
  co_return response;
}

// A field the record quotes, "-" for none.
std::string quoted_field(const Request &request, std::string_view name) {
  return std::string(request.headers.get(name).value_or("-"));
}

// What the record tells of the request, taken before the handler runs: the
// handler may hand the request's fields on.
struct AccessLogRequest {
  std::chrono::steady_clock::time_point started;
  std::string referer;
  std::string user_agent;
};

char *put(char *out, std::string_view text) {
  return std::copy(text.begin(), text.end(), out);
}

template <class Number>
char *put_number(char *out, Number number) {
  return std::to_chars(out, out + std::numeric_limits<Number>::digits10 + 1, number).ptr;
}

// The peer's address as the record shows it. An IPv4 address is written
// here: the C library's printf behind to_string() cost a quarter of the record.
char *put_peer(char *out, const boost::asio::ip::address &address, const std::string &v6_text) {
  if (!address.is_v4()) return put(out, v6_text);
  const auto bytes = address.to_v4().to_bytes();
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i != 0) *out++ = '.';
    out = put_number(out, static_cast<unsigned>(bytes[i]));
  }
  return out;
}

// The record's text, "127.0.0.1 \"GET /1k HTTP/1.1\" 200 1024 \"-\" \"curl/8\"
// 0.000301", written in place: its largest size is known first, so one
// reservation and then copies, where a compiled format cost four times as
// much.
void write_access_text(spdlog::memory_buf_t &dest, const Request &request,
                       const AccessLogRequest &taken, unsigned status, std::size_t size,
                       std::int64_t micros) {
  const auto &address = request.peer.address();
  const std::string v6_text = address.is_v4() ? std::string() : address.to_string();
  const std::string_view version = transport::version_text(request.version);
  constexpr std::size_t kNumbers = 10 + 20 + 20 + 6;  // status, size, seconds, micros
  constexpr std::size_t kPunctuation = 16;
  const std::size_t at = dest.size();
  dest.resize(at + std::max<std::size_t>(v6_text.size(), 15) + request.method.size() +
              request.target.size() + version.size() + taken.referer.size() +
              taken.user_agent.size() + kNumbers + kPunctuation);
  char *const begin = dest.data() + at;
  char *out = put_peer(begin, address, v6_text);
  out = put(out, " \"");
  out = put(out, request.method);
  *out++ = ' ';
  out = put(out, request.target);
  *out++ = ' ';
  out = put(out, version);
  out = put(out, "\" ");
  out = put_number(out, status);
  *out++ = ' ';
  out = put_number(out, size);
  out = put(out, " \"");
  out = put(out, taken.referer);
  out = put(out, "\" \"");
  out = put(out, taken.user_agent);
  out = put(out, "\" ");
  // Seconds with six decimals, made from whole microseconds: formatting a
  // floating-point number cost a fifth of the record.
  out = put_number(out, micros / 1000000);
  *out++ = '.';
  char fraction[6];
  std::int64_t rest = micros % 1000000;
  for (int i = 5; i >= 0; --i, rest /= 10) fraction[i] = static_cast<char>('0' + rest % 10);
  out = put(out, {fraction, sizeof fraction});
  dest.resize(at + static_cast<std::size_t>(out - begin));
}

void log_access(const Request &request, const AccessLogRequest &taken, unsigned status,
                std::size_t size) {
  const auto micros = std::chrono::round<std::chrono::microseconds>(
                          std::chrono::steady_clock::now() - taken.started)
                          .count();
  core::log_written(spdlog::level::info, [&](spdlog::memory_buf_t &dest) {
    write_access_text(dest, request, taken, status, size, std::max<std::int64_t>(micros, 0));
  });
}

boost::asio::awaitable<Response> answer_with_access_log(Next next, Request &request) {
  const AccessLogRequest taken{std::chrono::steady_clock::now(), quoted_field(request, "Referer"),
                               quoted_field(request, "User-Agent")};
  std::exception_ptr failure;
  try {
    Response response = co_await (*next)(request);
    log_access(request, taken, response.status, response.body.size());
    co_return response;
  } catch (...) {
    failure = std::current_exception();
  }
  // The server answers an escaped exception with 500.
  log_access(request, taken, 500, 0);
  std::rethrow_exception(failure);
}

}  // namespace

Handler cors_layer(Handler next) {
  Next shared = std::make_shared<const Handler>(std::move(next));
  return [shared](Request &request) {
    // Without an Origin there is nothing to add: the request goes straight
    // on, without a coroutine of this layer's own around it.
    return request.headers.contains("Origin") ? answer_with_cors(shared, request)
                                              : (*shared)(request);
  };
}

Handler access_log_layer(Handler next) {
  Next shared = std::make_shared<const Handler>(std::move(next));
  return [shared](Request &request) { return answer_with_access_log(shared, request); };
}

}  // namespace vesk::http
