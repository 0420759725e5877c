#include "platform/http/connection_pool.h"

namespace vesk::http {
namespace {

// Enough for the requests a busy browser keeps in flight to one origin from
// one event loop: HTTP/2 lets a page have a hundred streams open on one
// connection, each needing an upstream connection of its own. Beyond the
// cap, connections would be opened and dropped per request. The pool only
// ever holds as many as were in use at once, and drops them when they age.
constexpr std::size_t kIdlePerOrigin = 128;
// Servers commonly drop idle connections after a minute or so; older ones
// are not worth a try.
constexpr auto kMaxIdleAge = std::chrono::seconds(50);

}  // namespace

boost::asio::execution_context::id ConnectionPool::id;

ConnectionPool::ConnectionPool(boost::asio::execution_context &context)
    : boost::asio::execution_context::service(context) {}

std::unique_ptr<UpstreamConnection> ConnectionPool::take(const std::string &origin, bool probe) {
  std::lock_guard lock(mutex_);
  auto found = idle_.find(origin);
  if (found == idle_.end()) return nullptr;
  auto &connections = found->second;
  const auto now = std::chrono::steady_clock::now();
  while (!connections.empty()) {
    std::unique_ptr<UpstreamConnection> connection = std::move(connections.back());
    connections.pop_back();
    if (now - connection->idle_since() >= kMaxIdleAge) continue;
    if (!probe || !connection->stale()) return connection;
  }
  idle_.erase(found);
  return nullptr;
}

void ConnectionPool::give_back(const std::string &origin,
                               std::unique_ptr<UpstreamConnection> connection) {
  std::lock_guard lock(mutex_);
  connection->mark_idle();
  auto &connections = idle_[origin];
  if (connections.size() >= kIdlePerOrigin) connections.erase(connections.begin());
  connections.push_back(std::move(connection));
}

void ConnectionPool::shutdown() {
  std::lock_guard lock(mutex_);
  idle_.clear();
}

}  // namespace vesk::http
