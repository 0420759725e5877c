#include "platform/http/dispatch.h"

#include <exception>

#include "core/logger.h"

namespace vesk::http {
namespace {

Response internal_error() {
  return Response::text(500, "Internal Server Error");
}

}  // namespace

boost::asio::awaitable<Response> dispatch(const Handler &handler, Request &request) {
  try {
    Response response = co_await handler(request);
    if (response.status < 200 || response.status > 999) {
      core::engine_log().error("handler of \"{}\" answered with invalid status {}",
                               request.request_line(), response.status);
      co_return internal_error();
    }
    co_return response;
  } catch (const std::exception &e) {
    core::engine_log().error("handler of \"{}\" failed: {}", request.request_line(), e.what());
  } catch (...) {
    core::engine_log().error("handler of \"{}\" failed with an unknown exception",
                             request.request_line());
  }
  co_return internal_error();
}

}  // namespace vesk::http
