#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/http/handler.h"

namespace vesk::http {

// Chooses a handler by method and path.
//
// A pattern is a path written segment by segment, e.g. "/pac" or
// "/script/{file_name}": a literal segment matches itself byte for byte, a
// "{name}" segment matches exactly one non-empty segment and its
// percent-decoded text lands in Request::route_params["name"]. Routes are
// tried in the order they were added; the request path is compared without
// its query.
//
// A path that matches some route but none for the request's method is
// answered with 405 and an Allow header naming the methods that path has.
// A path that matches no route goes to the default handler (404 when none
// is set).
class Router {
 public:
  Router &add(std::string method, std::string_view pattern, Handler handler);
  Router &set_default(Handler handler);

  // Answers `request` through the chosen route.
  boost::asio::awaitable<Response> handle(Request &request) const;

  // This router as a Handler (it keeps its own copy of the routes).
  Handler to_handler() const &;

 private:
  struct Route {
    std::string method;
    std::vector<std::string> segments;
    Handler handler;
  };

  std::vector<Route> routes_;
  Handler default_handler_;
};

}  // namespace vesk::http
