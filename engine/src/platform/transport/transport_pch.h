// The heavy library headers shared by the transport's translation units,
// compiled once as a precompiled header.
#pragma once

#include <nghttp2/nghttp2.h>
#include <spdlog/spdlog.h>

#include <boost/asio.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/url.hpp>
