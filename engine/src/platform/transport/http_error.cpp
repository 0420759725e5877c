#include "platform/transport/http_error.h"

#include <string>

namespace vesk::transport {
namespace {

class HttpCategory final : public boost::system::error_category {
 public:
  const char *name() const noexcept override { return "vesk.transport"; }

  std::string message(int value) const override {
    switch (static_cast<http_error>(value)) {
      case http_error::client_gone:
        return "the client closed the connection before the body was complete";
      case http_error::body_read_timeout:
        return "the client sent no body data within the read timeout";
      case http_error::request_finished:
        return "the request was answered before its body was read";
      case http_error::body_too_large:
        return "the body is larger than allowed";
      case http_error::malformed_body:
        return "the request body is not valid HTTP/1.1 framing";
      case http_error::answer_cut_off:
        return "the origin's answer broke off before its end";
      case http_error::loop_refused:
        return "the target is this engine's own listening socket; the request would loop";
    }
    return "unknown HTTP error " + std::to_string(value);
  }
};

}  // namespace

const boost::system::error_category &http_category() {
  static const HttpCategory category;
  return category;
}

boost::system::error_code make_error_code(http_error e) {
  return {static_cast<int>(e), http_category()};
}

}  // namespace vesk::transport
