#pragma once

#include <boost/asio/any_io_executor.hpp>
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

namespace vesk::transport {

// How many idle HTTP/1.1 origin connections one event loop keeps, and for
// how long.
struct OriginPoolLimits {
  // Per origin: enough for the requests a busy browser keeps in flight to
  // one origin (HTTP/2 lets a page have a hundred streams open, each needing
  // an upstream connection of its own). At 128, 50 HTTP/2 connections of 10
  // streams each opened an upstream connection for one request in ten; an
  // idle connection holds no buffer, only its socket (the pool keeps a few
  // of their buffers, see OriginPool).
  std::size_t per_origin = 512;
  // In all: beyond it the connection idle longest goes first.
  std::size_t total = 1024;
  // An idle connection is closed after this long (the upstream idle
  // deadline).
  std::chrono::milliseconds lifetime = kUpstreamIdle;
};

// The origin connections of one event loop: kept-alive HTTP/1.1 connections
// per origin, and the HTTP/2 sessions. As a service of that loop it ends
// with it, so no connection outlives the loop its socket belongs to or
// crosses threads. Idle connections are swept at their lifetime's end, and
// capped per origin and in total. A connection going idle leaves its read
// buffer to the next one taken, up to a few buffers: under load, a request
// then reads into memory already held instead of asking for it anew. They
// go when no idle connection is left. One event loop, no locks.
class OriginPool final : public boost::asio::execution_context::service {
 public:
  using key_type = OriginPool;
  static boost::asio::execution_context::id id;

  explicit OriginPool(boost::asio::execution_context &context);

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

  H2OriginPool &h2() { return h2_; }

  // Idle HTTP/1.1 connections held now.
  std::size_t idle_count() const { return idle_count_; }

 private:
  void shutdown() override;
  void close_all();
  void drop_oldest();
  void sweep();
  void arm_sweep(const boost::asio::any_io_executor &executor,
                 std::chrono::steady_clock::time_point at);

  std::unordered_map<std::string, std::deque<std::shared_ptr<OriginConnection>>> idle_;
  std::size_t idle_count_ = 0;
  std::vector<boost::beast::flat_buffer> spare_rooms_;
  H2OriginPool h2_;
  std::optional<boost::asio::steady_timer> sweep_timer_;
  bool sweep_armed_ = false;
  bool closed_ = false;
};

}  // namespace vesk::transport
