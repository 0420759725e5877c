#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/system/error_code.hpp>
#include <chrono>
#include <memory>

namespace vesk::transport {

// Which way an operation on a connection goes; each way has its own wait.
enum class StreamDirection { read, write };

// The deadline of a connection's waits for its socket, as beast::tcp_stream
// keeps one: a wait still under way when the deadline passes ends with
// beast::error::timeout, and the connection is closed.
//
// A wait's timer is left running when the wait ends, and checks the deadline
// when it fires: arming and cancelling it for every wait cost a timer
// operation and a cancelled handler's run each, and a connection mostly
// waits again before its deadline. So a timer due no later than the
// deadline serves every wait until then, and one that finds the deadline
// moved on waits for it.
//
// `Owner` holds the socket (its member `socket`) and this object, and is
// owned by a shared_ptr (enable_shared_from_this): a running timer holds it
// weakly, so it keeps nothing alive.
template <class Owner>
class SocketDeadlines {
 public:
  using Clock = std::chrono::steady_clock;

  SocketDeadlines(Owner &owner, const boost::asio::any_io_executor &executor)
      : owner_(owner), reading_(executor), writing_(executor) {}
  SocketDeadlines(const SocketDeadlines &) = delete;
  SocketDeadlines &operator=(const SocketDeadlines &) = delete;

  // The deadline of every wait from now on, also of one under way.
  void set(Clock::time_point deadline) {
    deadline_ = deadline;
    if (reading_.waiting) arm(StreamDirection::read);
    if (writing_.waiting) arm(StreamDirection::write);
  }

  // Before a wait for the socket this way.
  void begin_wait(StreamDirection way) {
    waiter(way).waiting = true;
    arm(way);
  }

  // The error a finished wait ends its operation with: `ec`, or the
  // timeout when the deadline closed the connection under it.
  boost::system::error_code end_wait(StreamDirection way, boost::system::error_code ec) {
    Waiter &done = waiter(way);
    // The timer stays: it finds no wait when it fires, or the next one.
    done.waiting = false;
    if (done.timed_out) {
      done.timed_out = false;
      return boost::beast::error::timeout;
    }
    return ec;
  }

 private:
  struct Waiter {
    explicit Waiter(const boost::asio::any_io_executor &executor) : timer(executor) {}
    boost::asio::steady_timer timer;
    unsigned generation = 0;
    bool waiting = false;
    bool armed = false;
    bool timed_out = false;
  };

  Waiter &waiter(StreamDirection way) { return way == StreamDirection::read ? reading_ : writing_; }

  void arm(StreamDirection way) {
    Waiter &armed = waiter(way);
    // No deadline: a timer still running finds it lifted when it fires.
    if (deadline_ == Clock::time_point::max()) return;
    if (armed.armed && armed.timer.expiry() <= deadline_) return;
    ++armed.generation;  // a timer due later, if any, is not this one
    armed.armed = true;
    armed.timer.expires_at(deadline_);
    armed.timer.async_wait([weak = std::weak_ptr<Owner>(owner_.weak_from_this()), this, way,
                            generation = armed.generation](boost::system::error_code ec) {
      if (ec) return;
      const auto owner = weak.lock();
      if (!owner) return;
      fired(way, generation);
    });
  }

  void fired(StreamDirection way, unsigned generation) {
    Waiter &late = waiter(way);
    if (late.generation != generation) return;
    late.armed = false;
    if (!late.waiting) return;  // the next wait arms it again
    if (Clock::now() < deadline_) {
      arm(way);  // the deadline moved on since
      return;
    }
    late.timed_out = true;
    boost::system::error_code ignored;
    owner_.socket.close(ignored);
  }

  Owner &owner_;
  Clock::time_point deadline_ = Clock::time_point::max();
  Waiter reading_;
  Waiter writing_;
};

}  // namespace vesk::transport
