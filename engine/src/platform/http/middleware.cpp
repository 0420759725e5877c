#include "platform/http/middleware.h"

#include <chrono>
#include <exception>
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

// The peer's address as the record shows it. An IPv4 address is written
// here: the C library's printf behind to_string() cost a quarter of the record.
std::string peer_text(const boost::asio::ip::address &address) {
  if (!address.is_v4()) return address.to_string();
  const auto bytes = address.to_v4().to_bytes();
  return fmt::format(FMT_COMPILE("{}.{}.{}.{}"), bytes[0], bytes[1], bytes[2], bytes[3]);
}

void log_access(const Request &request, const AccessLogRequest &taken, unsigned status,
                std::size_t size) {
  // Seconds with six decimals, made from whole microseconds: formatting a
  // floating-point number cost a fifth of the record.
  const auto micros = std::chrono::round<std::chrono::microseconds>(
                          std::chrono::steady_clock::now() - taken.started)
                          .count();
  // The request line, "GET / HTTP/1.1", from its parts.
  core::log_compiled(spdlog::level::info,
                     FMT_COMPILE("{} \"{} {} {}\" {} {} \"{}\" \"{}\" {}.{:06}"),
                     peer_text(request.peer.address()), request.method, request.target,
                     transport::version_text(request.version), status, size, taken.referer,
                     taken.user_agent, micros / 1000000, micros % 1000000);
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
