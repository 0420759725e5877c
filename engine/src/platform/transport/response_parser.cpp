#include "platform/transport/response_parser.h"

#include <algorithm>
#include <boost/beast/http/error.hpp>

#include "platform/transport/field_lines.h"

namespace vesk::transport {
namespace {

using boost::beast::http::error;
using boost::system::error_code;

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

bool ResponseParser::keep_alive() const {
  // A switched protocol or a body that ends with the connection leaves it
  // unfit for another request.
  if (status == 101 || framing() == Framing::until_close) return false;
  return connection_stays_open(http11_);
}

error_code ResponseParser::parse_head(std::string_view status_line, std::string_view field_lines) {
  if (const auto ec = parse_status_line(status_line)) return ec;
  FramingFields fields;
  if (const auto ec = read_fields(field_lines, fields)) return ec;
  if (skip_body_ || status / 100 == 1 || status == 204 || status == 304) {
    // A length such an answer declares is the length a GET would have had.
    begin_body(Framing::none, 0);
  } else {
    begin_framed_body(fields, Framing::until_close);
  }
  return {};
}

// "HTTP/1.1 200 OK": a version of HTTP/1, a status of three digits and a
// reason, which may be missing.
error_code ResponseParser::parse_status_line(std::string_view line) {
  constexpr std::string_view kVersion = "HTTP/1.";
  if (line.size() < kVersion.size() + 2 || !line.starts_with(kVersion) ||
      (line[7] != '0' && line[7] != '1') || line[8] != ' ') {
    return error::bad_version;
  }
  http11_ = line[7] == '1';
  line.remove_prefix(9);
  if (line.size() < 3 || !is_digit(line[0]) || !is_digit(line[1]) || !is_digit(line[2]) ||
      (line.size() > 3 && line[3] != ' ')) {
    return error::bad_status;
  }
  status = static_cast<unsigned>((line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0'));
  const std::string_view text = line.substr(std::min<std::size_t>(line.size(), 4));
  if (!is_field_text(text)) return error::bad_reason;
  reason.assign(text);
  return {};
}

}  // namespace vesk::transport
