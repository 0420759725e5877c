#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/execution_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <chrono>
#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/transport/h2_origin_pool.h"
#include "platform/transport/origin_connection.h"
#include "platform/transport/origin_load.h"

namespace vesk::transport {

// How many idle HTTP/1.1 origin connections one event loop keeps, and for
// how long.
struct OriginPoolLimits {
  // Per origin: enough for the requests a busy browser keeps in flight to
  // one origin (HTTP/2 lets a page have a hundred streams open, each needing
  // an upstream connection of its own). At 128, 50 HTTP/2 connections of 10
  // streams each opened an upstream connection for one request in ten; an
  // idle connection past the first few holds no buffer, only its socket
  // and TLS state (see OriginPool).
  std::size_t per_origin = 512;
  // In all: beyond it the connection idle longest goes first.
  std::size_t total = 1024;
  // An idle connection is closed after this long (the upstream idle
  // deadline).
  std::chrono::milliseconds lifetime = kUpstreamIdle;
  // Open at once per origin, idle or busy (and being opened). A request
  // that finds this many and none idle waits for one to come back or close,
  // for up to `room_wait`, then opens one more anyway: a few connections
  // that hang on slow answers hold up the others for that long at most.
  // With hundreds of requests in flight (an HTTP/2 page whose origin speaks
  // HTTP/1.1 only), each connection holds its TLS state and buffers: 500 of
  // them took about 20 MiB, where 64 per loop serve the same requests as
  // fast.
  std::size_t open_per_origin = 64;
  std::chrono::milliseconds room_wait{1000};
};

// The origin connections of one event loop: kept-alive HTTP/1.1 connections
// per origin, and the HTTP/2 sessions. As a service of that loop it ends
// with it, so no connection outlives the loop its socket belongs to or
// crosses threads. Idle connections are swept at their lifetime's end, and
// capped per origin and in total. The idle connections given back last keep
// their read and TLS record buffers (see kWarmIdle); one that goes past them
// lets them go, and its read buffer is kept, up to a few, for a connection
// taken later that has none. The kept ones go when no idle connection is
// left. It also counts the HTTP/1.1 connections open to each origin, so that
// a request waits for one of them rather than open one past the limit. One
// event loop, no locks.
class OriginPool final : public boost::asio::execution_context::service {
 public:
  using key_type = OriginPool;
  static boost::asio::execution_context::id id;

  explicit OriginPool(boost::asio::execution_context &context);
  ~OriginPool() override;

  // The pool of the event loop `executor` runs on.
  static OriginPool &of(const boost::asio::any_io_executor &executor);
  // Closes the connections of `context`'s pool, if it has one, and keeps no
  // more from then on: its server is stopping.
  static void close_all_of(boost::asio::execution_context &context);

  // An idle connection to `origin_key`, or null. With `probe`, a candidate
  // is first checked for a close the origin sent meanwhile; a caller that
  // may send its request again on a new connection skips that system call.
  std::shared_ptr<OriginConnection> take(const std::string &origin_key, bool probe);
  // Keeps `connection` for a later request to its origin.
  void give_back(std::shared_ptr<OriginConnection> connection, const OriginPoolLimits &limits,
                 const boost::asio::any_io_executor &executor);

  // Once `origin_key` has room for one more connection (see
  // OriginPoolLimits::open_per_origin): null then, or an idle connection
  // that came back meanwhile (checked as take() does).
  boost::asio::awaitable<std::shared_ptr<OriginConnection>> wait_for_room(
      const std::string &origin_key, const OriginPoolLimits &limits, bool probe);
  // Counts a connection to `origin_key` as open, from before it is opened
  // until the slot ends (see OriginConnection::slot).
  OpenConnectionSlot count_open(const std::string &origin_key);

  H2OriginPool &h2() { return h2_; }

  // Idle HTTP/1.1 connections held now.
  std::size_t idle_count() const { return idle_count_; }

  // How many of an origin's idle connections, the ones given back last and
  // so taken first, keep their read and TLS record buffers; the others let
  // them go (about 37 KiB each). Enough for the requests that finish and
  // start together on one loop.
  static constexpr std::size_t kWarmIdle = 32;

 private:
  // Lets `connection`'s buffers go; its read buffer is kept for a
  // connection taken later that has none.
  void cool(OriginConnection &connection);
  void shutdown() override;
  void close_all();
  void drop_oldest();
  void sweep();
  void arm_sweep(const boost::asio::any_io_executor &executor,
                 std::chrono::steady_clock::time_point at);

  std::unordered_map<std::string, std::deque<std::shared_ptr<OriginConnection>>> idle_;
  // Kept while a slot or a wait refers to them; the sweep forgets the rest.
  std::unordered_map<std::string, std::shared_ptr<OriginLoad>> loads_;
  std::size_t idle_count_ = 0;
  std::vector<boost::beast::flat_buffer> spare_rooms_;
  H2OriginPool h2_;
  std::optional<boost::asio::steady_timer> sweep_timer_;
  bool sweep_armed_ = false;
  bool closed_ = false;
};

}  // namespace vesk::transport
