#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/transport/origin_connector.h"
#include "platform/transport/origin_message.h"

namespace vesk::transport {

// The header block of `request` as it goes to an origin over HTTP/2: the
// pseudo-headers :method, :scheme "https", :authority (the Host field, else
// the URL's authority) and :path, then the end-to-end fields with lower-case
// names. Connection-specific fields never go (Connection and the fields it
// names, Keep-Alive, Proxy-Connection, Transfer-Encoding, Upgrade, Host, TE
// unless it is "trailers"), nor Expect (the proxy sends bodies at once).
std::vector<std::pair<std::string, std::string>> h2_request_head(const OriginRequest &request,
                                                                 const OriginAddress &address);

}  // namespace vesk::transport
