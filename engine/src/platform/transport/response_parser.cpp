#include "platform/transport/response_parser.h"

#include <algorithm>
#include <boost/beast/http/error.hpp>
#include <cstring>
#include <string_view>

#include "platform/transport/field_lines.h"
#include "platform/transport/framing_fields.h"

namespace vesk::transport {
namespace {

using boost::beast::http::error;
using boost::system::error_code;

// The longest chunk-size line, with its extensions.
constexpr std::size_t kLongestChunkLine = 4 * 1024;

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// A chunk-size line without its CRLF: hexadecimal digits, then extensions,
// which are not used.
error_code parse_chunk_size(std::string_view line, std::uint64_t &size) {
  std::size_t digits = 0;
  size = 0;
  for (; digits < line.size(); ++digits) {
    const char c = line[digits];
    unsigned value;
    if (is_digit(c)) {
      value = static_cast<unsigned>(c - '0');
    } else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') {
      value = static_cast<unsigned>((c | 0x20) - 'a' + 10);
    } else {
      break;
    }
    if (size >> 60 != 0) return error::bad_chunk;
    size = size << 4 | value;
  }
  if (digits == 0) return error::bad_chunk;
  const std::string_view extensions = trim_spaces(line.substr(digits));
  if (!extensions.empty() && (extensions.front() != ';' || !is_field_text(extensions))) {
    return error::bad_chunk_extension;
  }
  return {};
}

}  // namespace

std::size_t ResponseParser::put(boost::asio::const_buffer bytes, error_code &ec) {
  ec = {};
  const auto *data = static_cast<const char *>(bytes.data());
  const std::size_t size = bytes.size();
  if (size != 0) got_some_ = true;
  switch (state_) {
    case State::head:
      return put_head(data, size, ec);
    case State::body:
      return put_body(data, size, ec);
    case State::done:
      ec = error::stale_parser;
      return 0;
    default:
      return put_chunked(data, size, ec);
  }
}

void ResponseParser::put_eof(error_code &ec) {
  ec = {};
  if (state_ == State::head) {
    ec = got_some_ ? error::partial_message : error::end_of_stream;
  } else if (framing_ == Framing::until_close) {
    state_ = State::done;
  } else if (state_ != State::done) {
    ec = error::partial_message;
  }
}

bool ResponseParser::keep_alive() const {
  // A switched protocol or a body that ends with the connection leaves it
  // unfit for another request.
  if (status == 101 || framing_ == Framing::until_close) return false;
  return http11_ ? !connection_close_ : connection_keep_alive_;
}

std::optional<std::uint64_t> ResponseParser::content_length_remaining() const {
  if (framing_ != Framing::length) return std::nullopt;
  return remaining_;
}

std::size_t ResponseParser::put_head(const char *data, std::size_t size, error_code &ec) {
  // The head ends with an empty line: a CRLF right after a line's CRLF.
  // Lines searched before are not searched again.
  const char *const end = data + size;
  const char *at = data + std::min(scanned_, size);
  const char *head_end = nullptr;
  while (const auto *lf = static_cast<const char *>(std::memchr(at, '\n', end - at))) {
    at = lf + 1;
    if (lf - data >= 3 && lf[-1] == '\r' && lf[-2] == '\n' && lf[-3] == '\r') {
      head_end = at;
      break;
    }
  }
  const std::size_t head_size = head_end == nullptr ? size : head_end - data;
  if (head_size > header_limit_) {
    ec = error::header_limit;
    return 0;
  }
  if (head_end == nullptr) {
    scanned_ = at - data;
    ec = error::need_more;
    return 0;
  }
  const auto *status_end = static_cast<const char *>(std::memchr(data, '\n', head_size));
  if (status_end == data || status_end[-1] != '\r') {
    ec = error::bad_line_ending;
    return 0;
  }
  ec = parse_status_line({data, static_cast<std::size_t>(status_end - 1 - data)});
  if (ec) return 0;
  // The field lines, without the empty line that ends them.
  const char *const fields = status_end + 1;
  ec = parse_field_lines({fields, static_cast<std::size_t>(head_end - 2 - fields)}, headers);
  if (ec) return 0;
  ec = begin_body();
  return ec ? 0 : head_size;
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

error_code ResponseParser::begin_body() {
  FramingFields fields;
  if (const auto ec = read_framing(headers, fields)) return ec;
  connection_close_ = fields.close;
  connection_keep_alive_ = fields.keep_alive;
  declared_length_ = fields.length;
  if (skip_body_ || status / 100 == 1 || status == 204 || status == 304) {
    // A length such an answer declares is the length a GET would have had.
    state_ = State::done;
  } else if (fields.length) {
    framing_ = Framing::length;
    remaining_ = *fields.length;
    state_ = remaining_ == 0 ? State::done : State::body;
  } else if (fields.chunked) {
    framing_ = Framing::chunked;
    state_ = State::chunk_size;
  } else {
    framing_ = Framing::until_close;
    state_ = State::body;
  }
  return {};
}

std::size_t ResponseParser::take(const char *bytes, std::size_t size) {
  const std::size_t taken = std::min(size, body_room);
  if (taken == 0) return 0;
  // Bytes read straight into the room are where they belong already.
  if (bytes != body_data) std::memcpy(body_data, bytes, taken);
  body_data += taken;
  body_room -= taken;
  return taken;
}

std::size_t ResponseParser::put_body(const char *data, std::size_t size, error_code &ec) {
  const std::size_t wanted =
      framing_ == Framing::length
          ? static_cast<std::size_t>(std::min<std::uint64_t>(size, remaining_))
          : size;
  const std::size_t taken = take(data, wanted);
  if (framing_ == Framing::length) {
    remaining_ -= taken;
    if (remaining_ == 0) state_ = State::done;
  }
  if (taken < wanted) {
    ec = error::need_buffer;
  } else if (state_ != State::done) {
    ec = error::need_more;
  }
  return taken;
}

std::size_t ResponseParser::put_chunked(const char *data, std::size_t size, error_code &ec) {
  const char *at = data;
  const char *const end = data + size;
  const auto taken = [&] { return static_cast<std::size_t>(at - data); };
  for (;;) {
    switch (state_) {
      case State::chunk_size: {
        const auto *lf = static_cast<const char *>(std::memchr(at, '\n', end - at));
        if (lf == nullptr) {
          ec = end - at > static_cast<std::ptrdiff_t>(kLongestChunkLine) ? error::bad_chunk
                                                                         : error::need_more;
          return taken();
        }
        if (lf == at || lf[-1] != '\r') {
          ec = error::bad_line_ending;
          return taken();
        }
        ec = parse_chunk_size({at, static_cast<std::size_t>(lf - 1 - at)}, remaining_);
        if (ec) return taken();
        at = lf + 1;
        state_ = remaining_ == 0 ? State::trailer : State::chunk_data;
        break;
      }
      case State::chunk_data: {
        const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(end - at, remaining_));
        const std::size_t copied = take(at, wanted);
        at += copied;
        remaining_ -= copied;
        if (remaining_ != 0) {
          ec = copied < wanted ? error::need_buffer : error::need_more;
          return taken();
        }
        state_ = State::chunk_end;
        break;
      }
      case State::chunk_end:
        if (end - at < 2) {
          ec = error::need_more;
          return taken();
        }
        if (at[0] != '\r' || at[1] != '\n') {
          ec = error::bad_chunk;
          return taken();
        }
        at += 2;
        state_ = State::chunk_size;
        break;
      case State::trailer: {
        // Trailer fields up to an empty line; none is passed on.
        const auto *lf = static_cast<const char *>(std::memchr(at, '\n', end - at));
        const std::size_t line = lf == nullptr ? end - at : lf + 1 - at;
        if (trailer_bytes_ + line > header_limit_) {
          ec = error::header_limit;
          return taken();
        }
        if (lf == nullptr) {
          ec = error::need_more;
          return taken();
        }
        if (lf == at || lf[-1] != '\r') {
          ec = error::bad_line_ending;
          return taken();
        }
        at = lf + 1;
        trailer_bytes_ += line;
        if (line == 2) {
          state_ = State::done;
          return taken();
        }
        break;
      }
      default:
        return taken();
    }
  }
}

}  // namespace vesk::transport
