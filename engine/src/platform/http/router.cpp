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

boost::asio::awaitable<Response> answer_now(Response response) {
  co_return response;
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

// Chooses synchronously and hands back the chosen handler's own coroutine:
// nothing of the router is needed once the choice is made.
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
    return candidate.handler(request);
  }
  if (!allowed.empty()) {
    Response response = Response::text(405, "Method Not Allowed");
    response.headers.add("Allow", std::move(allowed));
    return answer_now(std::move(response));
  }
  if (default_handler_) return default_handler_(request);
  return answer_now(Response::text(404, "Not Found"));
}

Handler Router::to_handler() const & {
  auto copy = std::make_shared<const Router>(*this);
  return [copy](Request &request) { return copy->handle(request); };
}

}  // namespace vesk::http
