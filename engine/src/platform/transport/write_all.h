#pragma once

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_suffix.hpp>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "platform/transport/stream_types.h"

namespace vesk::transport {

// The bytes of `buffers` in one piece: the one buffer that holds any
// itself, or all of them copied into `gathered`.
template <class Buffers>
std::string_view contiguous(const Buffers &buffers, std::string &gathered) {
  const auto begin = boost::asio::buffer_sequence_begin(buffers);
  const auto end = boost::asio::buffer_sequence_end(buffers);
  std::string_view only;
  std::size_t pieces = 0;
  for (auto it = begin; it != end; ++it) {
    const boost::asio::const_buffer part = *it;
    if (part.size() == 0) continue;
    if (++pieces > 1) break;
    only = std::string_view(static_cast<const char *>(part.data()), part.size());
  }
  if (pieces <= 1) return only;
  gathered.reserve(boost::asio::buffer_size(buffers));
  for (auto it = begin; it != end; ++it) {
    const boost::asio::const_buffer part = *it;
    gathered.append(static_cast<const char *>(part.data()), part.size());
  }
  return gathered;
}

// What a write operation ends with: its error and the bytes it sent.
using WriteResult = std::tuple<boost::system::error_code, std::size_t>;

// write_all in two halves, for a caller that skips a coroutine when the
// first one is all it takes. The constructor offers the bytes to the stream
// at once: small answers and requests nearly always fit, and a write that
// completes there skips a round through the event loop. On a plain TCP
// stream that is the socket; on TLS, OpenSSL and then the socket, for what
// fits one record (gathered, as the stream's own write gathers it). When
// bytes are left (`done()` false), finish() sends them through the loop,
// under the stream's timeout. The bytes must outlive the write, the buffer
// sequence need not. Neither copied nor moved: OpenSSL goes on with the
// rest of a write at the address it was first shown.
template <class Stream, class Buffers>
class WriteAtOnce {
 public:
  WriteAtOnce(Stream &stream, const Buffers &buffers) : stream_(stream), rest_(buffers) {
    if constexpr (std::is_same_v<Stream, TlsStream>) {
      if (boost::asio::buffer_size(buffers) <= TlsStream::kRecordData) {
        one_record_ = true;
        record_rest_ = contiguous(buffers, gathered_);
        std::size_t written = 0;
        const TlsStep step = stream.write_now(record_rest_, written);
        done_ = step.error || step.done;
        error_ = step.error;
        record_rest_.remove_prefix(written);
      }
    }
    if constexpr (std::is_same_v<Stream, PlainStream>) {
      rest_.consume(stream.write_now(buffers, error_));
      done_ = error_ || boost::asio::buffer_size(rest_) == 0;
    }
  }
  WriteAtOnce(const WriteAtOnce &) = delete;
  WriteAtOnce &operator=(const WriteAtOnce &) = delete;

  bool done() const { return done_; }
  // Why the write failed at once, when it is done.
  const boost::system::error_code &error() const { return error_; }

  // Sends what was left; once, when not done(). The stream's own write
  // operation, with no coroutine of this call's around it: the error comes
  // first, then the bytes the operation sent.
  boost::asio::awaitable<WriteResult> finish() {
    constexpr auto kUseTuple = boost::asio::as_tuple(boost::asio::use_awaitable);
    if (one_record_) return stream_.async_write_some(boost::asio::buffer(record_rest_), kUseTuple);
    return boost::asio::async_write(stream_, rest_, kUseTuple);
  }

 private:
  Stream &stream_;
  boost::beast::buffers_suffix<Buffers> rest_;
  // A TLS write of one record: its bytes in one piece, and what OpenSSL has
  // not taken of them yet.
  bool one_record_ = false;
  std::string gathered_;
  std::string_view record_rest_;
  bool done_ = false;
  boost::system::error_code error_;
};

// Writes `buffers` whole (see WriteAtOnce). `buffers` is held by value: the
// bytes must outlive the write, the buffer sequence need not.
template <class Stream, class Buffers>
boost::asio::awaitable<boost::system::error_code> write_all(Stream &stream, Buffers buffers) {
  WriteAtOnce<Stream, Buffers> write(stream, buffers);
  if (write.done()) co_return write.error();
  const auto [error, written] = co_await write.finish();
  co_return error;
}

}  // namespace vesk::transport
