#pragma once

#include <nghttp2/nghttp2.h>

#include <cstddef>
#include <cstdint>

namespace vesk::mitm {

// The nghttp2 client calls whose signatures changed between releases (the
// ssize_t data provider of 1.52 against the later *2 variants) live here
// only, as platform/http/nghttp2_shim.h does for the server side.

// What a request body gives nghttp2 when asked for DATA.
struct H2Pull {
  std::size_t count = 0;  // bytes copied into the buffer
  bool end = false;       // the body ends after these bytes
  bool deferred = false;  // nothing yet: ask again after nghttp2_session_resume_data
};

// A request body that nghttp2 pulls from as flow control allows.
class H2UploadSource {
 public:
  virtual H2Pull pull(std::uint8_t *buffer, std::size_t length) = 0;

 protected:
  ~H2UploadSource() = default;
};

// Submits a request head and, when `body` is given, its body; returns the
// new stream's id, or a negative nghttp2 error code.
std::int32_t h2_submit_request(nghttp2_session *session, const nghttp2_nv *fields,
                               std::size_t field_count, H2UploadSource *body);

}  // namespace vesk::mitm
