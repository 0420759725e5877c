#include "platform/transport/connection_slots.h"

#include <sys/resource.h>

#include <algorithm>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <mutex>

#include "platform/transport/memory_return.h"

namespace vesk::transport {

ConnectionSlots::ConnectionSlots(boost::asio::any_io_executor accept_executor, std::size_t limit)
    : executor_(accept_executor),
      limit_(std::max<std::size_t>(limit, 1)),
      freed_(accept_executor),
      burst_quiet_(accept_executor) {}

boost::asio::awaitable<bool> ConnectionSlots::take() {
  while (!closed_ && in_use_ >= limit_) {
    freed_.expires_at(boost::asio::steady_timer::time_point::max());
    co_await freed_.async_wait(boost::asio::as_tuple(boost::asio::use_awaitable));
  }
  if (closed_) co_return false;
  ++in_use_;
  note_connection_opened();
  co_return true;
}

void ConnectionSlots::give_back() {
  const bool burst_over = note_connection_closed();
  // Only the step down from full can have an accept loop waiting; the wake
  // runs on the accept executor, after the wait was armed.
  const bool was_full = in_use_.fetch_sub(1) >= limit_;
  if (!burst_over && !was_full) return;
  boost::asio::post(executor_, [this, burst_over, was_full] {
    if (was_full) freed_.cancel();
    if (!burst_over || closed_) return;
    // Each closing of the burst's tail moves the trim further out.
    burst_quiet_.expires_after(kBurstQuiet);
    burst_quiet_.async_wait([](boost::system::error_code error) {
      if (!error) return_memory_after_burst();
    });
  });
}

void ConnectionSlots::close() {
  closed_ = true;
  freed_.cancel();
  burst_quiet_.cancel();
}

std::size_t connection_limit_per_listener() {
  static const std::size_t limit = [] {
    rlimit descriptors{};
    if (getrlimit(RLIMIT_NOFILE, &descriptors) != 0) return std::size_t{256};
    if (descriptors.rlim_cur < descriptors.rlim_max) {
      rlimit raised = descriptors;
      raised.rlim_cur = descriptors.rlim_max;
      if (setrlimit(RLIMIT_NOFILE, &raised) == 0) descriptors = raised;
    }
    const auto quarter = static_cast<std::size_t>(descriptors.rlim_cur / 4);
    return std::clamp<std::size_t>(quarter, 16, kMaxConnectionsPerListener);
  }();
  return limit;
}

}  // namespace vesk::transport
