#include "platform/transport/h2_origin_pool.h"

#include <algorithm>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace vesk::transport {
namespace {

namespace asio = boost::asio;
// A request the origin refused goes again at most this often.
constexpr int kAttempts = 3;

}  // namespace

asio::awaitable<H2OriginPool::Result> H2OriginPool::send(const OriginRequest &request,
                                                         const OriginAddress &address,
                                                         const OriginConnector &connector,
                                                         const Deadlines &deadlines) {
  Result result;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    auto session = co_await session_for(address, connector, deadlines, result);
    if (!session) co_return result;
    auto outcome = co_await session->exchange(request, address);
    if (outcome.error.empty()) {
      result.answer = std::move(outcome.answer);
      co_return result;
    }
    result.error = std::move(outcome.error);
    result.failure = outcome.failure;
    if (!outcome.retry) break;
  }
  co_return result;
}

std::shared_ptr<H2OriginPool::Origin> H2OriginPool::origin(const std::string &key,
                                                           asio::any_io_executor executor) {
  auto &entry = origins_[key];
  if (!entry) entry = std::make_shared<Origin>(std::move(executor));
  return entry;
}

void H2OriginPool::remember_http1(const std::string &key) {
  if (http1_origins_.size() >= kRememberedHttp1Origins) http1_origins_.clear();
  http1_origins_.insert(key);
}

void H2OriginPool::forget_unused_origins() {
  std::erase_if(origins_, [](const auto &entry) {
    const Origin &origin = *entry.second;
    return !origin.opening && std::all_of(origin.sessions.begin(), origin.sessions.end(),
                                          [](const auto &s) { return s->is_closed(); });
  });
}

asio::awaitable<std::shared_ptr<H2OriginSession>> H2OriginPool::session_for(
    const OriginAddress &address, const OriginConnector &connector, const Deadlines &deadlines,
    Result &result) {
  const std::string key = address.origin_key;
  auto executor = co_await asio::this_coro::executor;
  for (;;) {
    if (speaks_http1(key)) {
      result.use_http1 = true;
      co_return nullptr;
    }
    auto entry = origin(key, executor);
    std::erase_if(entry->sessions, [](const auto &session) { return session->is_closed(); });
    for (const auto &session : entry->sessions) {
      if (session->accepts_streams()) co_return session;
    }
    if (!entry->opening) break;
    // Another request is opening a connection to this origin: share it.
    const std::uint64_t seen = entry->opens_finished;
    while (entry->opening && entry->opens_finished == seen) {
      entry->opened.expires_at(std::chrono::steady_clock::time_point::max());
      co_await entry->opened.async_wait(asio::as_tuple(asio::use_awaitable));
    }
    if (!entry->open_error.empty()) {
      result.error = entry->open_error;
      result.failure = entry->open_failure;
      co_return nullptr;
    }
  }

  forget_unused_origins();
  auto entry = origin(key, executor);
  entry->opening = true;
  auto connected = co_await connector.connect_tls(executor, address, AlpnOffer::h2_or_http1);
  entry->opening = false;
  ++entry->opens_finished;
  entry->open_error.clear();
  std::shared_ptr<H2OriginSession> session;
  if (!connected.stream) {
    entry->open_error = connected.error;
    entry->open_failure = connected.failure;
    result.error = std::move(connected.error);
    result.failure = connected.failure;
  } else if (connected.protocol != "h2") {
    remember_http1(key);
    result.use_http1 = true;
    result.http1_connection.emplace(std::move(*connected.stream));
  } else {
    session = H2OriginSession::start(std::move(*connected.stream), key, deadlines);
    if (session) {
      entry->sessions.push_back(session);
    } else {
      result.error = entry->open_error = "no HTTP/2 session could be made (" + key + ")";
    }
  }
  entry->opened.cancel();
  co_return session;
}

void H2OriginPool::clear() {
  auto origins = std::move(origins_);
  origins_.clear();
  for (auto &[key, entry] : origins) {
    for (auto &session : entry->sessions) session->close();
    entry->opened.cancel();
  }
  http1_origins_.clear();
}

}  // namespace vesk::transport
