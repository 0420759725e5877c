#pragma once

#include <boost/system/error_code.hpp>
#include <cstdint>
#include <optional>

#include "platform/transport/headers.h"

namespace vesk::transport {

// What the fields of an HTTP/1 head say about how its body is framed and
// whether its connection stays open.
struct FramingFields {
  // Content-Length; a list of equal lengths is one length.
  std::optional<std::uint64_t> length;
  bool transfer_encoding = false;
  // Chunked is the last of the transfer codings.
  bool chunked = false;
  // Connection (or Proxy-Connection) lists "close" or "keep-alive".
  bool close = false;
  bool keep_alive = false;
};

// Reads the framing fields of `headers` into `framing`. Lengths that differ,
// a length that is no number, and a length beside a transfer coding (how
// messages are smuggled past a proxy) fail with Beast's HTTP errors.
boost::system::error_code read_framing(const Headers &headers, FramingFields &framing);

}  // namespace vesk::transport
