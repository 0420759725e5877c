#include "platform/transport/framing_fields.h"

#include <boost/beast/http/error.hpp>
#include <charconv>
#include <string_view>

#include "platform/transport/field_lines.h"

namespace vesk::transport {
namespace {

using boost::beast::http::error;
using boost::system::error_code;

bool parse_decimal(std::string_view text, std::uint64_t &value) {
  if (text.empty() || text.front() < '0' || text.front() > '9') return false;
  const auto [end, failed] = std::from_chars(text.data(), text.data() + text.size(), value);
  return failed == std::errc() && end == text.data() + text.size();
}

error_code read_content_length(std::string_view value, FramingFields &framing) {
  // A list of equal lengths is one length, repeated by a proxy on the way.
  error_code ec;
  for_each_element(value, [&](std::string_view element) {
    std::uint64_t length = 0;
    if (!parse_decimal(element, length)) {
      ec = error::bad_content_length;
    } else if (framing.length && *framing.length != length) {
      ec = error::multiple_content_length;
    } else {
      framing.length = length;
    }
    return !ec;
  });
  return ec;
}

}  // namespace

error_code read_framing(const Headers &headers, FramingFields &framing) {
  for (const HeaderField &field : headers) {
    const std::string_view name = field.name;
    // By length first: most fields have a length none of these has.
    switch (name.size()) {
      case 14:
        if (!header_name_equals(name, "content-length")) break;
        if (framing.transfer_encoding) return error::bad_content_length;
        if (const auto ec = read_content_length(field.value, framing)) return ec;
        break;
      case 17:
        if (!header_name_equals(name, "transfer-encoding")) break;
        if (framing.length || framing.chunked) return error::bad_transfer_encoding;
        framing.transfer_encoding = true;
        for_each_element(field.value, [&](std::string_view coding) {
          if (!coding.empty()) framing.chunked = header_name_equals(coding, "chunked");
          return true;
        });
        break;
      case 10:
      case 16:
        if (!header_name_equals(name, "connection") &&
            !header_name_equals(name, "proxy-connection")) {
          break;
        }
        for_each_element(field.value, [&](std::string_view option) {
          if (header_name_equals(option, "close")) framing.close = true;
          if (header_name_equals(option, "keep-alive")) framing.keep_alive = true;
          return true;
        });
        break;
      default:
        break;
    }
  }
  return {};
}

}  // namespace vesk::transport
