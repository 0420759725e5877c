#pragma once

#include <cstdint>
#include <string>

namespace vesk::web_server {

// One proxied domain: requests for `host` are sent to `forward_domain_name`,
// an absolute URL whose scheme, host and port are used.
struct ProxyDomainInfo {
  std::string forward_domain_name;
  std::string host;
  uint16_t port = 0;

  bool operator==(const ProxyDomainInfo &) const = default;
};

}  // namespace vesk::web_server
