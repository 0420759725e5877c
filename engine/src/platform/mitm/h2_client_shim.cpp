#include "platform/mitm/h2_client_shim.h"

namespace vesk::mitm {
namespace {

ssize_t pull_request_body(nghttp2_session *, std::int32_t, std::uint8_t *buffer, std::size_t length,
                          std::uint32_t *flags, nghttp2_data_source *source, void *) {
  const H2Pull pulled = static_cast<H2UploadSource *>(source->ptr)->pull(buffer, length);
  if (pulled.deferred) return NGHTTP2_ERR_DEFERRED;
  if (pulled.end) *flags |= NGHTTP2_DATA_FLAG_EOF;
  return static_cast<ssize_t>(pulled.count);
}

}  // namespace

std::int32_t h2_submit_request(nghttp2_session *session, const nghttp2_nv *fields,
                               std::size_t field_count, H2UploadSource *body) {
  nghttp2_data_provider provider{};
  provider.source.ptr = body;
  provider.read_callback = pull_request_body;
  return nghttp2_submit_request(session, nullptr, fields, field_count, body ? &provider : nullptr,
                                nullptr);
}

}  // namespace vesk::mitm
