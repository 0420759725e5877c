#include "platform/http/router.h"

#include <utility>

namespace vesk::http {
namespace {

// The segments of a path one after another: "/a/b" gives "a" and "b", "/"
// gives "". Every request's path is walked here, without a list of its own.
class PathSegments {
 public:
  explicit PathSegments(std::string_view path) : rest_(path) {
    if (!rest_.empty() && rest_.front() == '/') rest_.remove_prefix(1);
  }

  // The next segment; false once the last one was taken.
  bool next(std::string_view &segment) {
    if (done_) return false;
    const std::size_t slash = rest_.find('/');
    segment = rest_.substr(0, slash);
    if (slash == std::string_view::npos) {
      done_ = true;
    } else {
      rest_.remove_prefix(slash + 1);
    }
    return true;
  }

 private:
  std::string_view rest_;
  bool done_ = false;
};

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

bool matches(const std::vector<std::string> &pattern, std::string_view path) {
  PathSegments segments(path);
  std::string_view segment;
  for (const std::string &part : pattern) {
    if (!segments.next(segment)) return false;
    if (is_parameter(part) ? segment.empty() : part != segment) return false;
  }
  return !segments.next(segment);
}

boost::asio::awaitable<Response> answer_now(Response response) {
  co_return response;
}

}  // namespace

Router &Router::add(std::string method, std::string_view pattern, Handler handler) {
  std::vector<std::string> segments;
  PathSegments parts(pattern);
  for (std::string_view segment; parts.next(segment);) segments.emplace_back(segment);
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
  std::string allowed;
  for (const Route &candidate : routes_) {
    if (!matches(candidate.segments, request.path)) continue;
    if (candidate.method != request.method) {
      if (!allowed.empty()) allowed += ", ";
      allowed += candidate.method;
      continue;
    }
    PathSegments segments(request.path);
    std::string_view segment;
    for (const std::string &part : candidate.segments) {
      segments.next(segment);
      if (is_parameter(part)) {
        request.route_params[part.substr(1, part.size() - 2)] = percent_decode(segment);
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
