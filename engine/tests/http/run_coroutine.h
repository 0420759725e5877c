#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <exception>
#include <optional>

namespace vesk::test {

// Runs one coroutine to its end on a private event loop and returns its
// result (rethrowing its exception). The loop stops when the coroutine ends,
// so timers it left behind (an origin pool's idle sweep) do not hold it.
template <class T>
T run_coroutine(boost::asio::awaitable<T> coroutine) {
  boost::asio::io_context context;
  std::optional<T> result;
  std::exception_ptr failure;
  boost::asio::co_spawn(context, std::move(coroutine),
                        [&](std::exception_ptr error, std::optional<T> value) {
                          failure = error;
                          result = std::move(value);
                          context.stop();
                        });
  context.run();
  if (failure) std::rethrow_exception(failure);
  return std::move(*result);
}

}  // namespace vesk::test
