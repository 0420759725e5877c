#include "platform/transport/wire_format.h"

#include <array>
#include <boost/beast/http/status.hpp>

namespace vesk::transport {
namespace {

// The characters of a field name (RFC 9110 tchar), looked up per byte: every
// field of every head passes here.
constexpr std::array<bool, 256> kTokenChars = [] {
  std::array<bool, 256> token{};
  for (int c = '0'; c <= '9'; ++c) token[c] = true;
  for (int c = 'a'; c <= 'z'; ++c) token[c] = token[c - 'a' + 'A'] = true;
  for (const char c : std::string_view("!#$%&'*+-.^_`|~"))
    token[static_cast<unsigned char>(c)] = true;
  return token;
}();

}  // namespace

bool is_valid_field(std::string_view name, std::string_view value) {
  if (name.empty()) return false;
  for (const unsigned char c : name) {
    if (!kTokenChars[c]) return false;
  }
  for (const char c : value) {
    if (c == '\r' || c == '\n' || c == '\0') return false;
  }
  return true;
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
