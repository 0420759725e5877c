#pragma once

#include <boost/asio/awaitable.hpp>

#include "platform/http/handler.h"

namespace vesk::http {

// Runs `handler` for one request. An exception that escapes it, or an answer
// with a status outside 200..999, becomes a logged 500 for this request.
boost::asio::awaitable<Response> dispatch(const Handler &handler, Request &request);

}  // namespace vesk::http
