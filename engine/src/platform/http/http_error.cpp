#include "platform/http/http_error.h"

#include <string>

namespace vesk::http {
namespace {

class HttpCategory final : public boost::system::error_category {
 public:
  const char *name() const noexcept override { return "vesk.http"; }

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

}  // namespace vesk::http
