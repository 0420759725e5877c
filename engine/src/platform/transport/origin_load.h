#pragma once

#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <cstddef>
#include <list>
#include <memory>

namespace vesk::transport {

class OriginConnection;

// The HTTP/1.1 connections one event loop has open to one origin, idle or
// busy, counting those being opened, and the requests that wait for one of
// them to come back or close. One loop, no locks.
class OriginLoad {
 public:
  std::size_t open() const { return open_; }

  // Waits until hand_over() gives this request a connection (which it
  // returns), wake_one() picks it, wake_all() runs, or `until` has come,
  // whichever is first. Returns at once once closed.
  boost::asio::awaitable<std::shared_ptr<OriginConnection>> wait(
      std::chrono::steady_clock::time_point until);
  // Gives a connection that came back to the request waiting longest, so
  // that no request that comes meanwhile takes it first; false, and the
  // connection left where it was, when none waits.
  bool hand_over(std::shared_ptr<OriginConnection> &connection);
  // Ends the wait of the request waiting longest: a connection closed, so it
  // may open its own.
  void wake_one();
  // Ends every wait; with `closing`, no request waits from then on (the
  // server is stopping).
  void wake_all(bool closing);
  // Forgets the waiting requests without waking them: their loop is being
  // destroyed with them.
  void abandon_waits();

  bool has_waits() const { return !waits_.empty(); }

 private:
  friend class OpenConnectionSlot;
  struct Wait;

  std::size_t open_ = 0;
  bool closed_ = false;
  std::list<Wait *> waits_;  // oldest first
};

// Counts one connection, or one being opened, toward its origin's load while
// it lives; its end makes room for a request that waits.
class OpenConnectionSlot {
 public:
  OpenConnectionSlot() = default;
  explicit OpenConnectionSlot(std::shared_ptr<OriginLoad> load);
  OpenConnectionSlot(OpenConnectionSlot &&other) noexcept = default;
  OpenConnectionSlot &operator=(OpenConnectionSlot &&other) noexcept;
  OpenConnectionSlot(const OpenConnectionSlot &) = delete;
  OpenConnectionSlot &operator=(const OpenConnectionSlot &) = delete;
  ~OpenConnectionSlot() { release(); }

 private:
  void release() noexcept;

  std::shared_ptr<OriginLoad> load_;
};

}  // namespace vesk::transport
