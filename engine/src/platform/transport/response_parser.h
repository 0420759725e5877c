#pragma once

#include <boost/asio/buffer.hpp>
#include <boost/system/error_code.hpp>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/transport/headers.h"

namespace vesk::transport {

// Parses an origin's HTTP/1 answer: its head, then its body as the head
// frames it (a length, chunks, or up to the end of the stream). The fields
// go straight into an ordered list, the body bytes into the room the reader
// sets before each put. Failures are Beast's HTTP errors, whose texts a
// failed request's message carries.
class ResponseParser {
 public:
  unsigned status = 0;
  std::string reason;
  Headers headers;
  // Where the next body bytes go and how many fit there; both advance as
  // bytes are put. Without room a put stops with `need_buffer`.
  char *body_data = nullptr;
  std::size_t body_room = 0;

  // The longest head (and the most trailer bytes) taken; more fails with
  // `header_limit`.
  void header_limit(std::size_t bytes) { header_limit_ = bytes; }
  // The answer to a HEAD request: no body follows its head.
  void skip(bool on) { skip_body_ = on; }

  // Parses what it can of `bytes` and returns how many it took. A head is
  // taken whole or not at all, and a put ends with it: what follows is the
  // start of the body. `need_more`: the bytes end before the head or the
  // answer does; `need_buffer`: body bytes are left that have no room.
  std::size_t put(boost::asio::const_buffer bytes, boost::system::error_code &ec);
  // The origin closed the connection: the end of a body that runs to it,
  // and a cut-off answer (`partial_message`) anywhere else. No answer begun
  // at all is `end_of_stream`.
  void put_eof(boost::system::error_code &ec);

  bool got_some() const { return got_some_; }
  bool is_header_done() const { return state_ != State::head; }
  bool is_done() const { return state_ == State::done; }
  bool chunked() const { return framing_ == Framing::chunked; }
  // Whether the connection may carry another request once the answer is
  // complete (the head has been parsed).
  bool keep_alive() const;
  // The length the head declares, even where no body follows.
  std::optional<std::uint64_t> content_length() const { return declared_length_; }
  // The body bytes still to come, for a body of declared length.
  std::optional<std::uint64_t> content_length_remaining() const;

 private:
  enum class State : std::uint8_t { head, body, chunk_size, chunk_data, chunk_end, trailer, done };
  enum class Framing : std::uint8_t { none, length, chunked, until_close };

  std::size_t put_head(const char *data, std::size_t size, boost::system::error_code &ec);
  std::size_t put_body(const char *data, std::size_t size, boost::system::error_code &ec);
  std::size_t put_chunked(const char *data, std::size_t size, boost::system::error_code &ec);
  boost::system::error_code parse_status_line(std::string_view line);
  // Reads the framing from the fields and sets the state the body starts in.
  boost::system::error_code begin_body();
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
  bool http11_ = true;
  bool got_some_ = false;
  bool skip_body_ = false;
  bool connection_close_ = false;
  bool connection_keep_alive_ = false;
};

}  // namespace vesk::transport
