#pragma once

#include <string>
#include <string_view>

#include "platform/transport/headers.h"

namespace vesk::transport {

// HTTP/1.1 heads written field by field, so the order of fields stays
// exactly as given.

// Whether a field can go on the wire: a token name and a value without
// line breaks or NUL.
bool is_valid_field(std::string_view name, std::string_view value);

// The status line and fields of an answer, up to and including the empty
// line. `version` is 10 or 11. The string has room for `body_room` more
// bytes, so that a short body can follow in the same write.
std::string response_head(int version, unsigned status, const Headers &headers,
                          std::size_t body_room = 0);

}  // namespace vesk::transport
