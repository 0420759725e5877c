#pragma once

#include <boost/system/error_code.hpp>
#include <type_traits>

namespace vesk::transport {

// Why a streamed body could not be read, or a request could not be sent.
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
  // The client's body breaks HTTP/1.1 framing (e.g. a bad chunk size): the
  // request is malformed.
  malformed_body,
  // The origin's body was cut off: it ended before its announced length, or
  // its connection failed.
  answer_cut_off,
  // The target is one of the engine's own listening sockets: sending the
  // request there would loop.
  loop_refused,
};

const boost::system::error_category &http_category();

boost::system::error_code make_error_code(http_error e);

}  // namespace vesk::transport

template <>
struct boost::system::is_error_code_enum<vesk::transport::http_error> : std::true_type {};
