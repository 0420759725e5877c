#pragma once

#include <string>
#include <string_view>

#include "platform/transport/headers.h"

namespace vesk::transport {

// True for the fields that describe one connection rather than the message
// (Connection, Keep-Alive, Proxy-Connection, Proxy-Authorization, TE,
// Trailer, Transfer-Encoding, Upgrade).
bool is_hop_by_hop(std::string_view name);

// `headers` without the hop-by-hop fields and without the fields that a
// Connection field names; order, repeats and name case kept.
Headers end_to_end(Headers headers);

// A header name as HTTP/2 sends it: lower case.
std::string lower_case(std::string_view name);

}  // namespace vesk::transport
