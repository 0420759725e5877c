#include "platform/transport/h2_request_head.h"

#include "platform/transport/hop_by_hop.h"

namespace vesk::transport {
namespace {

bool asks_for_trailers(const Headers &headers) {
  for (const auto &value : headers.get_all("TE")) {
    if (header_name_equals(value, "trailers")) return true;
  }
  return false;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> h2_request_head(const OriginRequest &request,
                                                                 const OriginAddress &address) {
  std::vector<std::pair<std::string, std::string>> head;
  const auto host = request.headers.get("Host");
  head.emplace_back(":method", request.method);
  head.emplace_back(":scheme", "https");
  head.emplace_back(":authority", host ? std::string(*host) : address.authority);
  head.emplace_back(":path", address.target);
  for (const auto &field : end_to_end(request.headers)) {
    if (field.name.empty() || field.name[0] == ':') continue;
    if (header_name_equals(field.name, "Host") || header_name_equals(field.name, "Expect") ||
        header_name_equals(field.name, "HTTP2-Settings")) {
      continue;
    }
    head.emplace_back(lower_case(field.name), field.value);
  }
  if (asks_for_trailers(request.headers)) head.emplace_back("te", "trailers");
  return head;
}

}  // namespace vesk::transport
