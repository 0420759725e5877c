#include "platform/transport/wire_format.h"

#include <boost/beast/http/status.hpp>

namespace vesk::transport {
namespace {

bool is_token_char(unsigned char c) {
  if (c >= '0' && c <= '9') return true;
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

bool is_valid_field(std::string_view name, std::string_view value) {
  if (name.empty()) return false;
  for (unsigned char c : name) {
    if (!is_token_char(c)) return false;
  }
  return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

void append_fields(std::string &out, const Headers &headers) {
  for (const HeaderField &field : headers) {
    if (!is_valid_field(field.name, field.value)) continue;
    out += field.name;
    out += ": ";
    out += field.value;
    out += "\r\n";
  }
}

std::string response_head(int version, unsigned status, const Headers &headers,
                          std::size_t body_room) {
  std::size_t size = 64 + body_room;  // the status line and the blank line, and the body
  for (const HeaderField &field : headers) size += field.name.size() + field.value.size() + 4;
  std::string head;
  head.reserve(size);
  head += version == 10 ? "HTTP/1.0 " : "HTTP/1.1 ";
  head += std::to_string(status);
  head += ' ';
  const auto known = boost::beast::http::int_to_status(status);
  if (known != boost::beast::http::status::unknown) {
    const auto reason = boost::beast::http::obsolete_reason(known);
    head.append(reason.data(), reason.size());
  }
  head += "\r\n";
  append_fields(head, headers);
  head += "\r\n";
  return head;
}

}  // namespace vesk::transport
