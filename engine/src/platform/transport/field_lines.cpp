#include "platform/transport/field_lines.h"

#include <boost/beast/http/error.hpp>
#include <cstring>
#include <string>

#include "platform/transport/char_table.h"
#include "platform/transport/word_scan.h"

namespace vesk::transport {
namespace {

using boost::beast::http::error;

constexpr CharTable kFieldText = [] {
  CharTable allowed{};
  allowed['\t'] = true;
  for (int c = 0x20; c < 0x100; ++c) allowed[c] = c != 0x7F;
  return allowed;
}();

bool bytes_are_text(const char *bytes, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    if (!kFieldText[static_cast<unsigned char>(bytes[i])]) return false;
  }
  return true;
}

bool is_space(char c) {
  return c == ' ' || c == '\t';
}

// The text of one line of a value, from `at` to its CRLF, without the spaces
// around it; `at` moves past the CRLF. `end` is the end of all lines, the
// last of which ends with CRLF.
boost::system::error_code take_line(const char *&at, const char *end, std::string_view &text) {
  const auto *lf = static_cast<const char *>(std::memchr(at, '\n', end - at));
  if (lf == nullptr || lf == at || lf[-1] != '\r') return error::bad_line_ending;
  text = trim_spaces({at, static_cast<std::size_t>(lf - 1 - at)});
  at = lf + 1;
  if (!is_field_text(text)) return error::bad_value;
  return {};
}

}  // namespace

bool is_field_text(std::string_view text) {
  // Eight bytes at a time: a word without control bytes or DEL needs no
  // closer look (a tab sends its word byte by byte).
  const char *at = text.data();
  const char *const end = at + text.size();
  for (; end - at >= 8; at += 8) {
    const std::uint64_t word = word_at(at);
    if ((has_byte_below<0x20>(word) || has_byte<0x7F>(word)) && !bytes_are_text(at, 8)) {
      return false;
    }
  }
  return bytes_are_text(at, static_cast<std::size_t>(end - at));
}

boost::system::error_code parse_field_lines(std::string_view lines, Headers &headers) {
  const char *at = lines.data();
  const char *const end = at + lines.size();
  while (at != end) {
    const auto *colon = static_cast<const char *>(std::memchr(at, ':', end - at));
    if (colon == nullptr || colon == at ||
        !all_in(kTokenChars, {at, static_cast<std::size_t>(colon - at)})) {
      return error::bad_field;
    }
    std::string name(at, colon);
    at = colon + 1;
    std::string_view text;
    if (const auto ec = take_line(at, end, text)) return ec;
    if (at == end || !is_space(*at)) {
      headers.add(std::move(name), std::string(text));
      continue;
    }
    // Continued on lines that start with a space or tab.
    std::string folded(text);
    while (at != end && is_space(*at)) {
      if (const auto ec = take_line(at, end, text)) return ec;
      if (text.empty()) continue;
      if (!folded.empty()) folded += ' ';
      folded += text;
    }
    headers.add(std::move(name), std::move(folded));
  }
  return {};
}

}  // namespace vesk::transport
