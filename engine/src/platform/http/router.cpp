#include "platform/http/router.h"

#include <utility>

namespace vesk::http {
namespace {

// Splits "/a/b" into {"a", "b"}; "/" gives {""}.
std::vector<std::string_view> split_path(std::string_view path) {
  std::vector<std::string_view> segments;
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  for (;;) {
    const std::size_t slash = path.find('/');
    segments.push_back(path.substr(0, slash));
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return segments;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes %XX escapes; a '%' that does not start a valid escape stays as is.
std::string percent_decode(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hex_value(text[i + 1]);
      const int low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        decoded.push_back(char(high * 16 + low));
        i += 2;
        continue;
      }
    }
    decoded.push_back(text[i]);
  }
  return decoded;
}

bool is_parameter(std::string_view segment) {
  return segment.size() > 2 && segment.front() == '{' && segment.back() == '}';
}

bool matches(const std::vector<std::string> &pattern, const std::vector<std::string_view> &path) {
  if (pattern.size() != path.size()) return false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (is_parameter(pattern[i]) ? path[i].empty() : pattern[i] != path[i]) return false;
  }
  return true;
}

boost::asio::awaitable<Response> route(std::shared_ptr<const Router> router, Request &request) {
  co_return co_await router->handle(request);
}

}  // namespace

Router &Router::add(std::string method, std::string_view pattern, Handler handler) {
  std::vector<std::string> segments;
  for (std::string_view segment : split_path(pattern)) segments.emplace_back(segment);
  routes_.push_back(Route{std::move(method), std::move(segments), std::move(handler)});
  return *this;
}

Router &Router::set_default(Handler handler) {
  default_handler_ = std::move(handler);
  return *this;
}

boost::asio::awaitable<Response> Router::handle(Request &request) const {
  const std::vector<std::string_view> path = split_path(request.path);
  std::string allowed;
  for (const Route &candidate : routes_) {
    if (!matches(candidate.segments, path)) continue;
    if (candidate.method != request.method) {
      if (!allowed.empty()) allowed += ", ";
      allowed += candidate.method;
      continue;
    }
    for (std::size_t i = 0; i < path.size(); ++i) {
      const std::string &segment = candidate.segments[i];
      if (is_parameter(segment)) {
        request.route_params[segment.substr(1, segment.size() - 2)] = percent_decode(path[i]);
      }
    }
    co_return co_await candidate.handler(request);
  }
  if (!allowed.empty()) {
    Response response = Response::text(405, "Method Not Allowed");
    response.headers.add("Allow", std::move(allowed));
    co_return response;
  }
  if (default_handler_) co_return co_await default_handler_(request);
  co_return Response::text(404, "Not Found");
}

Handler Router::to_handler() const & {
  auto copy = std::make_shared<const Router>(*this);
  return [copy](Request &request) { return route(copy, request); };
}

}  // namespace vesk::http
