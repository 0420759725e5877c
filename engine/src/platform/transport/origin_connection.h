#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "platform/transport/origin_load.h"
#include "platform/transport/response_parser.h"
#include "platform/transport/stream_types.h"
#include "platform/transport/write_all.h"

namespace vesk::transport {

// One kept-alive HTTP/1.1 connection to an origin, plain or TLS. Used by one
// request at a time, on the event loop that opened it.
class OriginConnection {
 public:
  virtual ~OriginConnection() = default;

  // Sends `bytes` in the two halves of a WriteAtOnce: start_write offers
  // them at once and is true when that was all it took (with `error` set
  // when the write failed); otherwise finish_write sends the rest (its
  // error first, as WriteAtOnce::finish). The bytes stay where they are
  // until the write is done.
  virtual bool start_write(std::string_view bytes, boost::system::error_code &error) = 0;
  virtual boost::asio::awaitable<WriteResult> finish_write() = 0;
  // The reads take up to about `room` bytes at once (at least the room an
  // answer's head needs): what follows a head is the start of its body.
  virtual boost::asio::awaitable<boost::system::error_code> read_header(ResponseParser &parser,
                                                                        std::size_t room) = 0;
  // Reads and parses what has arrived; the body bytes land in the parser's
  // buffer. "need_buffer" is no failure.
  virtual boost::asio::awaitable<boost::system::error_code> read_some(ResponseParser &parser,
                                                                      std::size_t room) = 0;
  // Whether bytes of the answer have arrived that no read has taken yet, so
  // that a next read of up to `room` bytes need not wait for the origin.
  // (What a read leaves in the read buffer is framing it cannot parse
  // without more.) Never on a plain connection, whose reads take all there
  // is up to their room. At most one system call.
  virtual bool has_bytes_at_hand(std::size_t room) const = 0;
  // While on, a TLS connection reads one record at a time and no further:
  // what a piece of the body has no room for stays in the socket, and no
  // record buffer is held between reads. For small pieces that wait in a
  // queue, where that buffer would double what each waiting body holds.
  virtual void read_record_by_record(bool on) = 0;

  // Deadline of every operation from now on.
  virtual void expires_after(std::chrono::milliseconds timeout) = 0;
  virtual bool is_open() const = 0;
  // Whether the origin closed (or wrote to) the connection while it sat
  // idle, so it cannot carry a new request. One system call.
  virtual bool stale() const = 0;
  // Lets go of the read buffer, and of the TLS record buffers, when they
  // hold no bytes: between the reads of a body that waits for its client,
  // and when the connection sits idle.
  virtual void shed_buffers() = 0;
  // The read buffer, when it holds no bytes, for another connection to read
  // into while this one sits idle; otherwise an empty buffer.
  boost::beast::flat_buffer give_up_read_room();
  // Reads into `room` from now on, unless this connection holds a buffer
  // of its own.
  void adopt_read_room(boost::beast::flat_buffer room);

  // Whether the read buffer holds all that is left of the answer's body, of
  // declared length: a short answer mostly arrives with its head.
  bool holds_rest_of_body(const ResponseParser &parser) const;
  // Parses the rest of the body, all in the buffer (see above), into `body`
  // without waiting for the origin.
  boost::system::error_code take_buffered_body(ResponseParser &parser, std::string &body);

  // The pool this connection belongs in (scheme, host, port).
  std::string origin_key;
  // When an idle connection stops being worth a try.
  std::chrono::steady_clock::time_point idle_until;
  // Counts the connection toward its origin's open connections while it
  // lives (see OriginPool::count_open).
  OpenConnectionSlot slot;

 protected:
  boost::beast::flat_buffer buffer_;
};

std::shared_ptr<OriginConnection> make_origin_connection(PlainStream stream,
                                                         std::string origin_key);
std::shared_ptr<OriginConnection> make_origin_connection(TlsStream stream, std::string origin_key);

}  // namespace vesk::transport
