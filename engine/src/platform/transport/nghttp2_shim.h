#pragma once

#include <nghttp2/nghttp2.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace vesk::transport {

// The nghttp2 calls whose signatures changed between releases (the ssize_t
// API of 1.52 against the later *2 variants) live here only.

enum class H2Side { client, server };

// Opens a session for `side` whose callbacks `install` sets, reporting to
// `user_data`. WINDOW_UPDATE frames are not sent on their own: the owner
// gives back what it consumed. Submits `settings` and the connection's
// receive window. Null when nghttp2 refuses.
nghttp2_session *h2_open_session(H2Side side, void (*install)(nghttp2_session_callbacks *),
                                 void *user_data, const nghttp2_settings_entry *settings,
                                 std::size_t setting_count, std::int32_t connection_window);

// Feeds received bytes to the session; false on a fatal protocol error.
bool h2_receive(nghttp2_session *session, const std::uint8_t *data, std::size_t length);

// Appends the session's pending output to `out`, up to about `limit`
// bytes; false on a fatal error.
bool h2_collect_output(nghttp2_session *session, std::string &out, std::size_t limit);

// What a body gives nghttp2 when asked for DATA.
struct H2Pull {
  std::size_t count = 0;  // bytes copied into the buffer
  bool end = false;       // the body ends after these bytes
  bool deferred = false;  // nothing yet: ask again after nghttp2_session_resume_data
};

// A body that nghttp2 pulls from as flow control allows: an answer on the
// server side, a request body on the client side.
class H2DataSource {
 public:
  virtual H2Pull pull(std::uint8_t *buffer, std::size_t length) = 0;

 protected:
  ~H2DataSource() = default;
};

// Submits an answer head and, when `body` is given, its body; false when
// nghttp2 refuses.
bool h2_submit_response(nghttp2_session *session, std::int32_t stream_id, const nghttp2_nv *fields,
                        std::size_t field_count, H2DataSource *body);

// Submits a request head and, when `body` is given, its body; returns the
// new stream's id, or a negative nghttp2 error code.
std::int32_t h2_submit_request(nghttp2_session *session, const nghttp2_nv *fields,
                               std::size_t field_count, H2DataSource *body);

}  // namespace vesk::transport
