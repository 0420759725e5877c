#include "platform/http/request_target.h"

#include <boost/url/parse.hpp>

namespace vesk::http {
namespace {

void split_path_and_query(Request &request, std::string_view origin_form) {
  const std::size_t question = origin_form.find('?');
  std::string_view path = origin_form.substr(0, question);
  request.path = path.empty() ? "/" : std::string(path);
  if (question == std::string_view::npos) {
    request.query.reset();
  } else {
    request.query = std::string(origin_form.substr(question + 1));
  }
}

}  // namespace

bool parse_request_target(Request &request) {
  const std::string_view target = request.target;
  if (!target.empty() && target.front() == '/') {
    split_path_and_query(request, target);
    return true;
  }
  if (target == "*") {
    request.path = "*";
    return true;
  }
  if (request.method == "CONNECT") {
    if (!boost::urls::parse_authority(target)) return false;
    request.authority = std::string(target);
    request.path = "/";
    return true;
  }
  auto url = boost::urls::parse_absolute_uri(target);
  if (!url || !url->has_authority()) return false;
  request.authority = std::string(url->encoded_host_and_port());
  std::string origin_form(url->encoded_path());
  if (url->has_query()) {
    origin_form += '?';
    origin_form += url->encoded_query();
  }
  split_path_and_query(request, origin_form);
  return true;
}

}  // namespace vesk::http
