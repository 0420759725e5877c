#pragma once

#include <boost/asio/awaitable.hpp>
#include <functional>

#include "platform/http/request.h"
#include "platform/http/response.h"

namespace vesk::http {

// Answers one request. Runs on the server worker that owns the connection;
// the handlers of one worker never run in parallel (they interleave at
// co_await points). An exception that escapes a handler turns into status
// 500 for that request only and is logged.
//
// The Request lives until the returned awaitable completes. A handler may
// take its fields (a proxy hands them on upstream): a layer around a handler
// reads the fields it needs before it calls the handler. Do not write the
// handler itself as a capturing lambda coroutine (its captures die with the
// lambda object); call a coroutine function that takes what it needs by
// value instead.
using Handler = std::function<boost::asio::awaitable<Response>(Request &)>;

}  // namespace vesk::http
