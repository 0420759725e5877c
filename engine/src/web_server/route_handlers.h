#pragma once

#include <boost/asio/awaitable.hpp>
#include <memory>

#include "platform/http/request.h"
#include "platform/http/response.h"
#include "web_server/web_service_state.h"

namespace vesk::web_server {

// GET /proxy?url=...: redirects to a URL of an accelerated host, or fetches
// any other URL and returns its body as UTF-8 text. Answers only requests
// without Origin or from the accelerated sites' own pages.
boost::asio::awaitable<http::Response> proxy(http::Request &request, const WebServiceState &state);

// GET /script/{file_name}: the first user script of that file name, read
// from disk at each request; "welcome!" when none can be served.
boost::asio::awaitable<http::Response> script(http::Request &request, const WebServiceState &state);

// GET /pac: the proxy auto-configuration script naming the intercepting
// proxy's current port.
boost::asio::awaitable<http::Response> pac(http::Request &request, const WebServiceState &state);

}  // namespace vesk::web_server
