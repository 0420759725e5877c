#include "platform/transport/wire_format.h"

#include <boost/beast/http/status.hpp>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "platform/transport/char_table.h"
#include "platform/transport/word_scan.h"

namespace vesk::transport {
namespace {

// The bytes a field value must not hold: they would end the field or the
// head early.
constexpr CharTable kValueStops = [] {
  CharTable stops{};
  stops['\r'] = stops['\n'] = stops['\0'] = true;
  return stops;
}();

bool value_has_stop(std::string_view value) {
  // Values of eight bytes or more are read a word at a time, the last word
  // overlapping the one before; a word with a low byte is looked at byte by
  // byte. Every field of every answer passes here.
  if (value.size() >= 8) {
    const char *const last = value.data() + value.size() - 8;
    bool low = false;
    for (const char *at = value.data(); at < last && !low; at += 8) {
      low = has_byte_below<0x0E>(word_at(at));
    }
    if (!low && !has_byte_below<0x0E>(word_at(last))) return false;
  }
  for (const unsigned char c : value) {
    if (kValueStops[c]) return true;
  }
  return false;
}

}  // namespace

bool is_valid_field(std::string_view name, std::string_view value) {
  return !name.empty() && all_in(kTokenChars, name) && !value_has_stop(value);
}

std::string response_head(int version, unsigned status, const Headers &headers,
                          std::size_t body_room) {
  std::string_view reason;
  const auto known = boost::beast::http::int_to_status(status);
  if (known != boost::beast::http::status::unknown) {
    const auto text = boost::beast::http::obsolete_reason(known);
    reason = std::string_view(text.data(), text.size());
  }
  char code[16];
  const auto code_end = std::to_chars(std::begin(code), std::end(code), status).ptr;
  // Sized for the whole head at once, then copied into and cut to what was
  // written (fields that cannot go on the wire are left out): an append for
  // each part would check the string's room each time, and every answer's
  // head passes here.
  std::size_t size = 9 + static_cast<std::size_t>(code_end - code) + 1 + reason.size() + 2 + 2;
  for (const HeaderField &field : headers) size += field.name.size() + field.value.size() + 4;
  std::string head;
  head.reserve(size + body_room);
  head.resize(size);
  std::size_t at = 0;
  const auto put = [&](std::string_view part) {
    std::memcpy(head.data() + at, part.data(), part.size());
    at += part.size();
  };
  put(version == 10 ? "HTTP/1.0 " : "HTTP/1.1 ");
  put(std::string_view(code, static_cast<std::size_t>(code_end - code)));
  put(" ");
  put(reason);
  put("\r\n");
  for (const HeaderField &field : headers) {
    if (!is_valid_field(field.name, field.value)) continue;
    put(field.name);
    put(": ");
    put(field.value);
    put("\r\n");
  }
  put("\r\n");
  head.resize(at);
  return head;
}

}  // namespace vesk::transport
