#pragma once

#include <boost/system/error_code.hpp>
#include <type_traits>

namespace vesk::http {

// Why a streamed body could not be read.
enum class http_error {
  // The client closed the connection (or reset the stream) before the
  // request body was complete.
  client_gone = 1,
  // The client sent no body bytes within the body read timeout.
  body_read_timeout,
  // The request was answered before this read; the rest of its body is
  // no longer available.
  request_finished,
  // A body was larger than the caller's limit.
  body_too_large,
};

const boost::system::error_category &http_category();

boost::system::error_code make_error_code(http_error e);

}  // namespace vesk::http

template <>
struct boost::system::is_error_code_enum<vesk::http::http_error> : std::true_type {};
