#include "platform/transport/field_lines.h"

#include <algorithm>
#include <bit>
#include <boost/beast/http/error.hpp>
#include <cstdint>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

bool is_text_byte(char c) {
  return kFieldText[static_cast<unsigned char>(c)];
}

// The first byte from `at` on that is not text (the CR of a line's end,
// most often), or `end`. Sixteen bytes at a time: most values end within
// the first sixteen, where a search for the line's end and then a check of
// its text each cost a call and a pass.
const char *find_non_text(const char *at, const char *end) {
#if defined(__SSE2__)
  const __m128i last_control = _mm_set1_epi8(0x1F);
  const __m128i del = _mm_set1_epi8(0x7F);
  for (; end - at >= 16; at += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(bytes, last_control), bytes);
    auto candidates =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(control, _mm_cmpeq_epi8(bytes, del))));
    for (; candidates != 0; candidates &= candidates - 1) {
      const char *const candidate = at + std::countr_zero(candidates);
      if (*candidate != '\t') return candidate;
    }
  }
#else
  // Eight bytes at a time: a word without control bytes or DEL needs no
  // closer look.
  for (; end - at >= 8; at += 8) {
    const std::uint64_t word = word_at(at);
    if (!has_byte_below<0x20>(word) && !has_byte<0x7F>(word)) continue;
    for (int i = 0; i < 8; ++i) {
      if (!is_text_byte(at[i])) return at + i;
    }
  }
#endif
  return std::find_if_not(at, end, is_text_byte);
}

bool is_space(char c) {
  return c == ' ' || c == '\t';
}

// The text of one line of a value, from `at` to its CRLF, without the spaces
// around it; `at` moves past the CRLF. `end` is the end of all lines, the
// last of which ends with CRLF. The line is read once: where its text ends
// is where its CRLF begins.
boost::system::error_code take_line(const char *&at, const char *end, std::string_view &text) {
  const char *const stop = find_non_text(at, end);
  if (stop == end || *stop == '\n') return error::bad_line_ending;
  if (*stop != '\r' || stop + 1 == end || stop[1] != '\n') return error::bad_value;
  text = trim_spaces({at, static_cast<std::size_t>(stop - at)});
  at = stop + 2;
  return {};
}

}  // namespace

bool is_field_text(std::string_view text) {
  const char *const end = text.data() + text.size();
  return find_non_text(text.data(), end) == end;
}

boost::system::error_code parse_field_lines(std::string_view lines, Headers &headers) {
  const char *at = lines.data();
  const char *const end = at + lines.size();
  while (at != end) {
    const char *const colon = std::find_if_not(
        at, end, [](char c) { return kTokenChars[static_cast<unsigned char>(c)]; });
    if (colon == end || colon == at || *colon != ':') return error::bad_field;
    const std::string_view name(at, static_cast<std::size_t>(colon - at));
    at = colon + 1;
    std::string_view text;
    if (const auto ec = take_line(at, end, text)) return ec;
    if (at == end || !is_space(*at)) {
      headers.add_copies(name, text);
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
    headers.add(std::string(name), std::move(folded));
  }
  return {};
}

}  // namespace vesk::transport
