#pragma once

#include <boost/system/error_code.hpp>
#include <string_view>

#include "platform/transport/headers.h"

namespace vesk::transport {

// The parts of an HTTP/1 head that requests and answers share. Failures are
// Beast's HTTP errors (bad_field, bad_value, bad_line_ending), whose texts
// name what was wrong.

// `text` without the spaces and tabs around it.
inline std::string_view trim_spaces(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Calls `each` with every comma-separated element of `list`, trimmed, empty
// ones too; stops when it returns false.
template <class Each>
void for_each_element(std::string_view list, Each each) {
  for (;;) {
    const auto comma = list.find(',');
    if (!each(trim_spaces(list.substr(0, comma)))) return;
    if (comma == std::string_view::npos) return;
    list.remove_prefix(comma + 1);
  }
}

// Whether every byte of `text` may stand in a field value or a reason
// phrase: visible characters, spaces, tabs and the bytes from 0x80 up.
bool is_field_text(std::string_view text);

// Parses field lines into `headers`, in the order they came. Each line ends
// with CRLF; `lines` stops before the empty line that ends the head. Spaces
// and tabs around a value are dropped, and a value continued on further
// lines (obsolete folding) is joined with single spaces.
boost::system::error_code parse_field_lines(std::string_view lines, Headers &headers);

}  // namespace vesk::transport
