#include "web_server/charset_decoder.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "platform/transport/field_lines.h"

namespace vesk::web_server {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

std::string lower(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return result;
}

// The byte-order mark at the start of `body`: the encoding it names and its length.
std::optional<std::pair<std::string_view, size_t>> byte_order_mark(std::string_view body) {
  if (body.starts_with("\xEF\xBB\xBF")) return std::pair{std::string_view("UTF-8"), size_t{3}};
  if (body.starts_with("\xFF\xFE")) return std::pair{std::string_view("UTF-16LE"), size_t{2}};
  if (body.starts_with("\xFE\xFF")) return std::pair{std::string_view("UTF-16BE"), size_t{2}};
  return std::nullopt;
}

// Converts with iconv, replacing every byte that cannot be decoded. None when
// iconv does not know `charset`.
std::optional<std::string> convert(std::string_view body, const std::string &charset) {
  iconv_t converter = iconv_open("UTF-8", charset.c_str());
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string output;
  output.reserve(body.size());
  char buffer[16384];
  char *in = const_cast<char *>(body.data());
  size_t in_left = body.size();
  while (in_left > 0) {
    char *out = buffer;
    size_t out_left = sizeof buffer;
    const size_t result = iconv(converter, &in, &in_left, &out, &out_left);
    output.append(buffer, static_cast<size_t>(out - buffer));
    if (result != static_cast<size_t>(-1)) continue;
    if (errno == E2BIG) continue;
    // EILSEQ: an invalid sequence; EINVAL: the input ends inside a character.
    output += kReplacement;
    if (errno == EINVAL) break;
    ++in;
    --in_left;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(converter);
  return output;
}

// Labels that browsers read as a different, wider encoding than their name says.
std::string iconv_name(std::string label) {
  if (label == "iso-8859-1" || label == "latin1" || label == "us-ascii" || label == "ascii") {
    return "WINDOWS-1252";
  }
  if (label == "gb2312") return "GBK";
  if (label == "utf-16") return "UTF-16LE";
  return label;
}

}  // namespace

std::optional<std::string> charset_of(std::string_view content_type) {
  size_t start = content_type.find(';');
  while (start != std::string_view::npos) {
    auto rest = content_type.substr(start + 1);
    const size_t end = rest.find(';');
    const auto parameter = transport::trim_spaces(rest.substr(0, end));
    const size_t equals = parameter.find('=');
    if (equals != std::string_view::npos &&
        lower(transport::trim_spaces(parameter.substr(0, equals))) == "charset") {
      auto value = transport::trim_spaces(parameter.substr(equals + 1));
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
      }
      if (!value.empty()) return std::string(value);
    }
    start = end == std::string_view::npos ? end : start + 1 + end;
  }
  return std::nullopt;
}

std::string decode_to_utf8(std::string_view body, std::optional<std::string_view> charset) {
  std::string encoding = "UTF-8";
  if (const auto mark = byte_order_mark(body)) {
    encoding = mark->first;
    body.remove_prefix(mark->second);
  } else if (charset) {
    encoding = iconv_name(lower(*charset));
  }
  if (auto text = convert(body, encoding)) return std::move(*text);
  return *convert(body, "UTF-8");
}

}  // namespace vesk::web_server
