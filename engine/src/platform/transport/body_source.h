#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/system/error_code.hpp>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace vesk::transport {

// One step of reading a streamed body: either some bytes, or the end of the
// body, or the reason the body could not be read to its end.
struct BodyChunk {
  // The next bytes of the body; empty when `end` is true or `error` is set.
  std::string data;
  // True once the whole body has been delivered (never together with data).
  bool end = false;
  // Set when the body cannot be completed, e.g. the client went away or
  // stopped sending within the read timeout (see http_error.h).
  boost::system::error_code error;
};

// A body that arrives piece by piece: the body of an incoming request, or
// the body that the upstream client sends.
//
// Reads happen on the executor that the body belongs to (for a request: the
// server worker that handles it); at most one read is outstanding at a time.
// After the end or an error every further read returns that same outcome.
class BodySource {
 public:
  virtual ~BodySource() = default;

  // Waits for and returns the next chunk. Never throws for I/O failures;
  // they arrive as `BodyChunk::error`.
  virtual boost::asio::awaitable<BodyChunk> read() = 0;

  // The rest of the body when all of it is in memory already, so that a
  // caller can send it with the head in one go; taking it ends the body.
  // Nothing (and the body unchanged) when it has to be read.
  virtual std::optional<std::string> take_whole() { return std::nullopt; }
};

// The body of a message that has none: the end at once, and an empty text to
// take, for any number of readers on any threads. The pointer owns nothing
// (the body lives as long as the process), so its copies update no count.
std::shared_ptr<BodySource> empty_body();

// The outcome of reading a whole body into memory.
struct WholeBody {
  std::string data;
  boost::system::error_code error;
};

// Reads `source` to its end. Stops with `http_error::body_too_large` once the
// body exceeds `limit` bytes; `data` then holds what was read so far.
boost::asio::awaitable<WholeBody> read_whole_body(BodySource &source,
                                                  std::size_t limit = std::size_t(-1));

}  // namespace vesk::transport
