#include "platform/transport/http1_parser.h"

#include <algorithm>
#include <boost/beast/http/error.hpp>
#include <cstring>

#include "platform/transport/field_lines.h"

namespace vesk::transport {
namespace {

using boost::beast::http::error;
using boost::system::error_code;

// The longest chunk-size line, with its extensions.
constexpr std::size_t kLongestChunkLine = 4 * 1024;

// A chunk-size line without its CRLF: hexadecimal digits, then extensions,
// which are not used.
error_code parse_chunk_size(std::string_view line, std::uint64_t &size) {
  std::size_t digits = 0;
  size = 0;
  for (; digits < line.size(); ++digits) {
    const char c = line[digits];
    unsigned value;
    if (c >= '0' && c <= '9') {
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

std::size_t Http1Parser::put(boost::asio::const_buffer bytes, error_code &ec) {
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

void Http1Parser::put_eof(error_code &ec) {
  ec = {};
  if (state_ == State::head) {
    ec = got_some_ ? error::partial_message : error::end_of_stream;
  } else if (framing_ == Framing::until_close) {
    state_ = State::done;
  } else if (state_ != State::done) {
    ec = error::partial_message;
  }
}

std::optional<std::uint64_t> Http1Parser::content_length_remaining() const {
  if (framing_ != Framing::length) return std::nullopt;
  return remaining_;
}

error_code Http1Parser::read_fields(std::string_view field_lines, FramingFields &fields) {
  if (const auto ec = parse_field_lines(field_lines, headers)) return ec;
  if (const auto ec = read_framing(headers, fields)) return ec;
  declared_length_ = fields.length;
  connection_close_ = fields.close;
  connection_keep_alive_ = fields.keep_alive;
  return {};
}

void Http1Parser::begin_framed_body(const FramingFields &fields, Framing otherwise) {
  if (fields.length) {
    begin_body(Framing::length, *fields.length);
  } else if (fields.chunked) {
    begin_body(Framing::chunked, 0);
  } else {
    begin_body(otherwise, 0);
  }
}

void Http1Parser::begin_body(Framing framing, std::uint64_t length) {
  framing_ = framing;
  switch (framing) {
    case Framing::none:
      state_ = State::done;
      break;
    case Framing::length:
      remaining_ = length;
      state_ = length == 0 ? State::done : State::body;
      break;
    case Framing::chunked:
      state_ = State::chunk_size;
      break;
    case Framing::until_close:
      state_ = State::body;
      break;
  }
}

std::size_t Http1Parser::put_head(const char *data, std::size_t size, error_code &ec) {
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
  const auto *first_end = static_cast<const char *>(std::memchr(data, '\n', head_size));
  if (first_end == data || first_end[-1] != '\r') {
    ec = error::bad_line_ending;
    return 0;
  }
  // The field lines, without the empty line that ends them.
  const char *const fields = first_end + 1;
  ec = parse_head({data, static_cast<std::size_t>(first_end - 1 - data)},
                  {fields, static_cast<std::size_t>(head_end - 2 - fields)});
  return ec ? 0 : head_size;
}

std::size_t Http1Parser::take(const char *bytes, std::size_t size) {
  const std::size_t taken = std::min(size, body_room);
  if (taken == 0) return 0;
  // Bytes read straight into the room are where they belong already.
  if (bytes != body_data) std::memcpy(body_data, bytes, taken);
  body_data += taken;
  body_room -= taken;
  return taken;
}

std::size_t Http1Parser::put_body(const char *data, std::size_t size, error_code &ec) {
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

std::size_t Http1Parser::put_chunked(const char *data, std::size_t size, error_code &ec) {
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
