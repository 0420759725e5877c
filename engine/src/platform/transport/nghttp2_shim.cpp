#include "platform/transport/nghttp2_shim.h"

namespace vesk::transport {
namespace {

ssize_t pull_body(nghttp2_session *, std::int32_t, std::uint8_t *buffer, std::size_t length,
                  std::uint32_t *flags, nghttp2_data_source *source, void *) {
  const H2Pull pulled = static_cast<H2DataSource *>(source->ptr)->pull(buffer, length);
  if (pulled.deferred) return NGHTTP2_ERR_DEFERRED;
  if (pulled.end) *flags |= NGHTTP2_DATA_FLAG_EOF;
  return static_cast<ssize_t>(pulled.count);
}

nghttp2_data_provider provider_for(H2DataSource *body) {
  nghttp2_data_provider provider{};
  provider.source.ptr = body;
  provider.read_callback = pull_body;
  return provider;
}

}  // namespace

nghttp2_session *h2_open_session(H2Side side, void (*install)(nghttp2_session_callbacks *),
                                 void *user_data, const nghttp2_settings_entry *settings,
                                 std::size_t setting_count, std::int32_t connection_window) {
  nghttp2_session_callbacks *callbacks = nullptr;
  if (nghttp2_session_callbacks_new(&callbacks) != 0) return nullptr;
  install(callbacks);
  nghttp2_option *option = nullptr;
  if (nghttp2_option_new(&option) != 0) {
    nghttp2_session_callbacks_del(callbacks);
    return nullptr;
  }
  nghttp2_option_set_no_auto_window_update(option, 1);
  nghttp2_session *session = nullptr;
  const int made = side == H2Side::server
                       ? nghttp2_session_server_new2(&session, callbacks, user_data, option)
                       : nghttp2_session_client_new2(&session, callbacks, user_data, option);
  nghttp2_option_del(option);
  nghttp2_session_callbacks_del(callbacks);
  if (made != 0) return nullptr;
  if (nghttp2_submit_settings(session, NGHTTP2_FLAG_NONE, settings, setting_count) != 0 ||
      nghttp2_session_set_local_window_size(session, NGHTTP2_FLAG_NONE, 0, connection_window) !=
          0) {
    nghttp2_session_del(session);
    return nullptr;
  }
  return session;
}

bool h2_receive(nghttp2_session *session, const std::uint8_t *data, std::size_t length) {
  return nghttp2_session_mem_recv(session, data, length) >= 0;
}

bool h2_collect_output(nghttp2_session *session, std::string &out, std::size_t limit) {
  while (out.size() < limit) {
    const std::uint8_t *data = nullptr;
    const ssize_t count = nghttp2_session_mem_send(session, &data);
    if (count < 0) return false;
    if (count == 0) break;
    out.append(reinterpret_cast<const char *>(data), static_cast<std::size_t>(count));
  }
  return true;
}

bool h2_submit_response(nghttp2_session *session, std::int32_t stream_id, const nghttp2_nv *fields,
                        std::size_t field_count, H2DataSource *body) {
  const nghttp2_data_provider provider = provider_for(body);
  return nghttp2_submit_response(session, stream_id, fields, field_count,
                                 body ? &provider : nullptr) == 0;
}

std::int32_t h2_submit_request(nghttp2_session *session, const nghttp2_nv *fields,
                               std::size_t field_count, H2DataSource *body) {
  const nghttp2_data_provider provider = provider_for(body);
  return nghttp2_submit_request(session, nullptr, fields, field_count, body ? &provider : nullptr,
                                nullptr);
}

}  // namespace vesk::transport
