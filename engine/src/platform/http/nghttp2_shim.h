#pragma once

#include <nghttp2/nghttp2.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace vesk::http {

// The few nghttp2 calls whose signatures changed between releases (the
// ssize_t API of 1.52 against the later *2 variants) live here only.

// Feeds received bytes to the session; false on a fatal protocol error.
bool h2_receive(nghttp2_session *session, const std::uint8_t *data, std::size_t length);

// Appends the session's pending output to `out`, up to about `limit`
// bytes; false on a fatal error.
bool h2_collect_output(nghttp2_session *session, std::string &out, std::size_t limit);

// Where an answer body comes from: `body` from `offset` on.
struct H2ResponseBody {
  const std::string *body = nullptr;
  std::size_t offset = 0;
};

// Submits an answer head and, when `body` is given, its body; false when
// nghttp2 refuses.
bool h2_submit_response(nghttp2_session *session, std::int32_t stream_id, const nghttp2_nv *fields,
                        std::size_t field_count, H2ResponseBody *body);

}  // namespace vesk::http
