#include "platform/transport/system_lookup.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <memory>
#include <optional>

namespace vesk::transport {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;

// What the lookup and its waiter share: the waiter may give up first.
struct Pending {
  explicit Pending(asio::any_io_executor executor) : done(std::move(executor)) {}
  asio::steady_timer done;
  std::optional<LookupResult> result;
};

asio::awaitable<void> run_lookup(std::shared_ptr<Pending> pending, std::string host,
                                 std::string port) {
  tcp::resolver resolver(pending->done.get_executor());
  auto [error, results] =
      co_await resolver.async_resolve(host, port, asio::as_tuple(asio::use_awaitable));
  LookupResult result;
  result.error = error;
  for (const auto &entry : results) result.endpoints.push_back(entry.endpoint());
  pending->result = std::move(result);
  pending->done.cancel();
}

}  // namespace

asio::awaitable<LookupResult> system_lookup(asio::any_io_executor executor, std::string host,
                                            std::string port, std::chrono::milliseconds deadline) {
  auto pending = std::make_shared<Pending>(executor);
  // The lookup owns its half of the state, so a waiter that gives up leaves
  // nothing dangling behind.
  asio::co_spawn(executor, run_lookup(pending, std::move(host), std::move(port)),
                 [pending](std::exception_ptr failure) {
                   if (!failure || pending->result) return;
                   pending->result = LookupResult{{}, asio::error::no_memory};
                   pending->done.cancel();
                 });
  pending->done.expires_after(deadline);
  while (!pending->result) {
    auto [error] = co_await pending->done.async_wait(asio::as_tuple(asio::use_awaitable));
    if (!error && !pending->result) co_return LookupResult{{}, asio::error::timed_out};
  }
  co_return std::move(*pending->result);
}

}  // namespace vesk::transport
