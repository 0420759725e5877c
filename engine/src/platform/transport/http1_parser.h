#pragma once

#include <algorithm>
#include <boost/asio/buffer.hpp>
#include <boost/system/error_code.hpp>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/transport/framing_fields.h"
#include "platform/transport/headers.h"

namespace vesk::transport {

// What requests and answers share when they are parsed from HTTP/1: a head
// taken whole, then a body framed by a length, by chunks or by the end of
// the stream, read into the room the reader sets before each put. Failures
// are Beast's HTTP errors, whose texts name what was wrong.
class Http1Parser {
 public:
  virtual ~Http1Parser() = default;

  Headers headers;
  // Where the next body bytes go and how many fit there; both advance as
  // bytes are put. Without room a put stops with `need_buffer`.
  char *body_data = nullptr;
  std::size_t body_room = 0;

  // The longest head (and the most trailer bytes) taken; more fails with
  // `header_limit`.
  void header_limit(std::size_t bytes) { header_limit_ = bytes; }

  // Parses what it can of `bytes` and returns how many it took. A head is
  // taken whole or not at all, and a put ends with it: what follows is the
  // start of the body. `need_more`: the bytes end before the head or the
  // message does; `need_buffer`: body bytes are left that have no room.
  std::size_t put(boost::asio::const_buffer bytes, boost::system::error_code &ec);
  // The peer closed the connection: the end of a body that runs to it, and
  // a cut-off message (`partial_message`) anywhere else. No message begun at
  // all is `end_of_stream`.
  void put_eof(boost::system::error_code &ec);

  bool got_some() const { return got_some_; }
  bool is_header_done() const { return state_ != State::head; }
  bool is_done() const { return state_ == State::done; }
  bool chunked() const { return framing_ == Framing::chunked; }
  // The length the head declares, even where no body follows.
  std::optional<std::uint64_t> content_length() const { return declared_length_; }
  // The body bytes still to come, for a body of declared length.
  std::optional<std::uint64_t> content_length_remaining() const;
  // The room for the next piece of the body: `largest`, or less when less
  // is left of a declared length (most bodies are small).
  std::size_t next_piece_size(std::size_t largest) const {
    const auto remaining = content_length_remaining();
    return remaining ? static_cast<std::size_t>(std::clamp<std::uint64_t>(*remaining, 1, largest))
                     : largest;
  }

 protected:
  enum class Framing : std::uint8_t { none, length, chunked, until_close };

  // Parses a whole head, its start line and field lines, each ended by
  // CRLF (the empty line that ends the head is not part of it). Sets
  // `headers` and chooses the framing with begin_body().
  virtual boost::system::error_code parse_head(std::string_view first_line,
                                               std::string_view field_lines) = 0;
  // Parses the field lines into `headers` and reads their framing fields;
  // keeps the declared length and what the Connection fields ask for.
  boost::system::error_code read_fields(std::string_view field_lines, FramingFields &fields);
  // The body that follows the head: `length` bytes for Framing::length.
  void begin_body(Framing framing, std::uint64_t length);
  // The body as the fields frame it: a length, chunks, or else `otherwise`.
  void begin_framed_body(const FramingFields &fields, Framing otherwise);
  // Whether the Connection fields leave the connection open, for a message
  // of HTTP/1.1 (open unless "close") or HTTP/1.0 (closed unless "keep-alive").
  bool connection_stays_open(bool http11) const {
    return http11 ? !connection_close_ : connection_keep_alive_;
  }
  Framing framing() const { return framing_; }

 private:
  enum class State : std::uint8_t { head, body, chunk_size, chunk_data, chunk_end, trailer, done };

  std::size_t put_head(const char *data, std::size_t size, boost::system::error_code &ec);
  std::size_t put_body(const char *data, std::size_t size, boost::system::error_code &ec);
  std::size_t put_chunked(const char *data, std::size_t size, boost::system::error_code &ec);
  // Copies what fits of `size` bytes into the room, and returns how many.
  std::size_t take(const char *bytes, std::size_t size);

  State state_ = State::head;
  Framing framing_ = Framing::none;
  std::size_t header_limit_ = 8 * 1024;
  // How far the search for the head's end has come.
  std::size_t scanned_ = 0;
  // Of the body of declared length, or of the current chunk.
  std::uint64_t remaining_ = 0;
  std::optional<std::uint64_t> declared_length_;
  std::size_t trailer_bytes_ = 0;
  bool got_some_ = false;
  bool connection_close_ = false;
  bool connection_keep_alive_ = false;
};

}  // namespace vesk::transport
