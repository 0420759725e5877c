#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/http/body_source.h"
#include "platform/http/headers.h"

namespace vesk::mitm {

// An origin's answer while it streams: the head is complete, the body
// arrives through `body`. Connection-level fields are already removed.
struct UpstreamAnswer {
  unsigned status = 502;
  std::string reason;
  http::Headers headers;
  // The body length the origin announced, when it did.
  std::optional<std::uint64_t> content_length;
  // Null when the answer has no body (HEAD, 204, 304, or empty).
  std::shared_ptr<http::BodySource> body;
  // Why the origin could not be reached; then the answer is a 502 with an
  // empty body.
  std::string error;
};

}  // namespace vesk::mitm
