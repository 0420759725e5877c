#pragma once

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/error_code.hpp>
#include <string>

namespace vesk::test {

// What a stream gave until its first failure, and whether its socket was
// still open then.
struct ReadToFailure {
  std::string bytes;
  boost::system::error_code error;
  bool open = false;
};

// Reads `stream` (a transport stream with socket()) until a read fails.
template <class Stream>
boost::asio::awaitable<ReadToFailure> read_to_failure(Stream &stream) {
  ReadToFailure read;
  char piece[4096];
  for (;;) {
    auto [ec, n] = co_await stream.async_read_some(
        boost::asio::buffer(piece), boost::asio::as_tuple(boost::asio::use_awaitable));
    read.bytes.append(piece, n);
    if (ec) {
      read.error = ec;
      break;
    }
  }
  read.open = stream.socket().is_open();
  co_return read;
}

}  // namespace vesk::test
