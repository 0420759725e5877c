#include "platform/http/request.h"

namespace vesk::http {

std::string Request::request_line() const {
  return method + " " + target + " " + transport::version_text(version);
}

}  // namespace vesk::http
