#include "platform/transport/response_parser.h"

#include <algorithm>
#include <boost/beast/http/error.hpp>
#include <cstring>

namespace vesk::transport {

void ResponseParser::on_response_impl(int code, string_view reason_text, int, error_code &) {
  status = static_cast<unsigned>(code);
  reason.assign(reason_text.data(), reason_text.size());
}

void ResponseParser::on_field_impl(boost::beast::http::field, string_view name,
                                   string_view value, error_code &) {
  headers.add(std::string(name), std::string(value));
}

std::size_t ResponseParser::on_body_impl(string_view bytes, error_code &ec) {
  if (body_room == 0) {
    ec = boost::beast::http::error::need_buffer;
    return 0;
  }
  const std::size_t taken = std::min(bytes.size(), body_room);
  // Bytes read straight into the room are where they belong already.
  if (bytes.data() != body_data) std::memcpy(body_data, bytes.data(), taken);
  body_data += taken;
  body_room -= taken;
  // Bytes left over wait in the read buffer for the next room.
  if (taken < bytes.size()) ec = boost::beast::http::error::need_buffer;
  return taken;
}

std::size_t ResponseParser::on_chunk_body_impl(std::uint64_t, string_view bytes, error_code &ec) {
  return on_body_impl(bytes, ec);
}

}  // namespace vesk::transport
