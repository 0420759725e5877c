#include "web_server/gzip_decoder.h"

#include <zlib.h>

namespace vesk::web_server {

Gunzipped gunzip(std::string_view compressed, std::size_t limit) {
  Gunzipped result;
  if (compressed.empty()) return result;
  z_stream stream{};
  // 16 + MAX_WBITS: expect a gzip header and trailer.
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return result;
  std::string output;
  char buffer[32768];
  stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(compressed.data()));
  stream.avail_in = static_cast<uInt>(compressed.size());
  int status = Z_OK;
  for (;;) {
    stream.next_out = reinterpret_cast<Bytef *>(buffer);
    stream.avail_out = sizeof buffer;
    status = inflate(&stream, Z_NO_FLUSH);
    const std::size_t produced = sizeof buffer - stream.avail_out;
    if (produced > limit - output.size()) {
      result.too_large = true;
      status = Z_BUF_ERROR;
      break;
    }
    output.append(buffer, produced);
    if (status == Z_STREAM_END) {
      if (stream.avail_in == 0) break;
      // Another gzip member follows.
      if (inflateReset(&stream) != Z_OK) break;
      continue;
    }
    if (status != Z_OK) break;
    if (stream.avail_in == 0 && stream.avail_out != 0) {
      status = Z_BUF_ERROR;  // input ended inside a member
      break;
    }
  }
  inflateEnd(&stream);
  if (status == Z_STREAM_END) result.text = std::move(output);
  return result;
}

}  // namespace vesk::web_server
