#include "platform/transport/request_parser.h"

#include <boost/beast/http/error.hpp>

#include "platform/transport/char_table.h"

namespace vesk::transport {
namespace {

using boost::beast::http::error;
using boost::system::error_code;

// A request target: visible characters and the bytes from 0x80 up, which
// some clients send unencoded.
constexpr CharTable kTargetChars = [] {
  CharTable allowed{};
  for (int c = 0x21; c < 0x100; ++c) allowed[c] = c != 0x7F;
  return allowed;
}();

}  // namespace

error_code RequestParser::parse_head(std::string_view request_line, std::string_view field_lines) {
  if (const auto ec = parse_request_line(request_line)) return ec;
  FramingFields fields;
  if (const auto ec = read_fields(field_lines, fields)) return ec;
  if (fields.transfer_encoding && !fields.chunked) return error::bad_transfer_encoding;
  begin_framed_body(fields, Framing::none);
  return {};
}

// "GET /path HTTP/1.1": a method token, a target and a version of HTTP/1,
// a single space apart.
error_code RequestParser::parse_request_line(std::string_view line) {
  std::size_t at = 0;
  while (at < line.size() && kTokenChars[static_cast<unsigned char>(line[at])]) ++at;
  if (at == 0 || at == line.size() || line[at] != ' ') return error::bad_method;
  method.assign(line.substr(0, at));
  const std::size_t target_start = ++at;
  while (at < line.size() && kTargetChars[static_cast<unsigned char>(line[at])]) ++at;
  if (at == target_start || at == line.size() || line[at] != ' ') return error::bad_target;
  target.assign(line.substr(target_start, at - target_start));
  const std::string_view version_text = line.substr(at + 1);
  if (version_text == "HTTP/1.1") {
    version = 11;
  } else if (version_text == "HTTP/1.0") {
    version = 10;
  } else {
    return error::bad_version;
  }
  return {};
}

}  // namespace vesk::transport
