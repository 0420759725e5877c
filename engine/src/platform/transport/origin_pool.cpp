#include "platform/transport/origin_pool.h"

#include <atomic>
#include <boost/asio/execution/context.hpp>
#include <boost/asio/query.hpp>

#include "platform/transport/coarse_clock.h"

namespace vesk::transport {

namespace asio = boost::asio;
using Clock = std::chrono::steady_clock;

// Read buffers of cold idle connections kept for the connections taken next.
constexpr std::size_t kSpareRooms = 16;

asio::execution_context::id OriginPool::id;

namespace {

// Moves on as each pool goes, which tells a thread that the pool it found
// last may have gone with its loop.
std::atomic<std::uint64_t> &pools_gone() {
  static std::atomic<std::uint64_t> gone{0};
  return gone;
}

}  // namespace

OriginPool::OriginPool(asio::execution_context &context)
    : asio::execution_context::service(context) {}

OriginPool::~OriginPool() {
  pools_gone().fetch_add(1, std::memory_order_release);
}

OriginPool &OriginPool::of(const asio::any_io_executor &executor) {
  asio::execution_context &context = asio::query(executor, asio::execution::context);
  // Every request asks for its loop's pool, and a worker's thread runs one
  // loop: the pool it found last, unless a pool has gone since (a loop at
  // the same address may be another one). Asio's lookup takes a lock.
  struct Found {
    asio::execution_context *context = nullptr;
    OriginPool *pool = nullptr;
    std::uint64_t gone = 0;
  };
  thread_local Found last;
  const std::uint64_t gone = pools_gone().load(std::memory_order_acquire);
  if (last.context == &context && last.gone == gone) return *last.pool;
  OriginPool &pool = asio::use_service<OriginPool>(context);
  last = {&context, &pool, gone};
  return pool;
}

void OriginPool::close_all_of(asio::execution_context &context) {
  if (asio::has_service<OriginPool>(context)) asio::use_service<OriginPool>(context).close_all();
}

std::shared_ptr<OriginConnection> OriginPool::take(const std::string &origin_key, bool probe) {
  const auto found = idle_.find(origin_key);
  if (found == idle_.end()) return nullptr;
  auto &connections = found->second;
  // Idle ends are precise (the oldest connection goes first when the pool is
  // full); a connection a few milliseconds past its end is still good.
  const auto now = coarse_now();
  std::shared_ptr<OriginConnection> taken;
  while (!connections.empty() && !taken) {
    auto connection = std::move(connections.back());
    connections.pop_back();
    --idle_count_;
    if (now < connection->idle_until && connection->is_open() && !(probe && connection->stale())) {
      taken = std::move(connection);
    }
  }
  if (taken && !spare_rooms_.empty()) {
    taken->adopt_read_room(std::move(spare_rooms_.back()));
    spare_rooms_.pop_back();
  }
  // An origin's entry stays while it is empty: under load it empties and
  // fills many times a second. The sweep removes entries left empty.
  return taken;
}

void OriginPool::give_back(std::shared_ptr<OriginConnection> connection,
                           const OriginPoolLimits &limits, const asio::any_io_executor &executor) {
  if (closed_ || limits.per_origin == 0 || limits.total == 0) return;
  // A request that waits for room gets it first, in the order they came:
  // left idle, it would go to whichever request asked next.
  if (const auto load = loads_.find(connection->origin_key);
      load != loads_.end() && load->second->hand_over(connection)) {
    return;
  }
  connection->idle_until = Clock::now() + limits.lifetime;
  auto &connections = idle_[connection->origin_key];
  if (connections.size() >= limits.per_origin) {
    connections.pop_front();
    --idle_count_;
  }
  const auto until = connection->idle_until;
  connections.push_back(std::move(connection));
  ++idle_count_;
  // The connection that has just become the first past the warm ones waits
  // longest for a request of all that still hold their buffers: it lets
  // them go. The warm ones, taken next, keep theirs: freeing and making
  // them again for each request cost more than the request's own parsing.
  if (connections.size() > kWarmIdle) cool(*connections[connections.size() - 1 - kWarmIdle]);
  while (idle_count_ > limits.total) drop_oldest();
  arm_sweep(executor, until);
}

void OriginPool::cool(OriginConnection &connection) {
  if (auto room = connection.give_up_read_room();
      room.capacity() != 0 && spare_rooms_.size() < kSpareRooms) {
    spare_rooms_.push_back(std::move(room));
  }
  connection.shed_buffers();
}

asio::awaitable<std::shared_ptr<OriginConnection>> OriginPool::wait_for_room(
    const std::string &origin_key, const OriginPoolLimits &limits, bool probe) {
  const auto found = loads_.find(origin_key);
  if (found == loads_.end()) co_return nullptr;
  // Held here: a sweep may forget the origin's load while this waits.
  const std::shared_ptr<OriginLoad> load = found->second;
  const auto until = Clock::now() + limits.room_wait;
  while (load->open() >= limits.open_per_origin && !closed_ && Clock::now() < until) {
    if (auto handed = co_await load->wait(until)) co_return handed;
    if (auto idle = take(origin_key, probe)) co_return idle;
  }
  co_return nullptr;
}

OpenConnectionSlot OriginPool::count_open(const std::string &origin_key) {
  auto &load = loads_[origin_key];
  if (!load) load = std::make_shared<OriginLoad>();
  return OpenConnectionSlot(load);
}

void OriginPool::drop_oldest() {
  auto oldest = idle_.end();
  for (auto it = idle_.begin(); it != idle_.end(); ++it) {
    if (it->second.empty()) continue;
    if (oldest == idle_.end() ||
        it->second.front()->idle_until < oldest->second.front()->idle_until) {
      oldest = it;
    }
  }
  if (oldest == idle_.end()) return;
  oldest->second.pop_front();
  --idle_count_;
  if (oldest->second.empty()) idle_.erase(oldest);
}

void OriginPool::sweep() {
  const auto now = Clock::now();
  auto next = Clock::time_point::max();
  for (auto it = idle_.begin(); it != idle_.end();) {
    auto &connections = it->second;
    // Oldest first: the deque is in the order connections came back.
    while (!connections.empty() && connections.front()->idle_until <= now) {
      connections.pop_front();
      --idle_count_;
    }
    if (connections.empty()) {
      it = idle_.erase(it);
    } else {
      next = std::min(next, connections.front()->idle_until);
      ++it;
    }
  }
  std::erase_if(loads_, [](const auto &entry) {
    return entry.second.use_count() == 1 && !entry.second->has_waits();
  });
  if (idle_.empty()) spare_rooms_ = {};
  if (next != Clock::time_point::max()) {
    sweep_timer_->expires_at(next);
    sweep_armed_ = true;
    sweep_timer_->async_wait([this](boost::system::error_code error) {
      sweep_armed_ = false;
      if (!error) sweep();
    });
  }
}

void OriginPool::arm_sweep(const asio::any_io_executor &executor, Clock::time_point at) {
  if (!sweep_timer_) sweep_timer_.emplace(executor);
  if (sweep_armed_) return;  // an earlier sweep finds this one too
  sweep_armed_ = true;
  sweep_timer_->expires_at(at);
  sweep_timer_->async_wait([this](boost::system::error_code error) {
    sweep_armed_ = false;
    if (!error) sweep();
  });
}

void OriginPool::close_all() {
  closed_ = true;
  for (auto &[key, load] : loads_) load->wake_all(true);
  idle_.clear();
  idle_count_ = 0;
  spare_rooms_ = {};
  if (sweep_timer_) sweep_timer_->cancel();
  h2_.clear();
}

void OriginPool::shutdown() {
  // The loop is going with the requests that wait: nothing is woken.
  for (auto &[key, load] : loads_) load->abandon_waits();
  close_all();
  sweep_timer_.reset();
}

}  // namespace vesk::transport
