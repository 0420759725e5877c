#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/transport/deadlines.h"
#include "platform/transport/h2_origin_session.h"
#include "platform/transport/origin_connector.h"
#include "platform/transport/origin_message.h"

namespace vesk::transport {

// The HTTP/2 connections of one event loop, per https origin. TLS
// connections offer ALPN "h2" then "http/1.1"; an origin that chooses h2
// gets one multiplexed connection, shared by every request of the loop.
// Requests that arrive while it is being opened wait for it rather than open
// their own. When the origin's SETTINGS_MAX_CONCURRENT_STREAMS is reached, a
// further connection is opened (no request waits for another's answer).
// After a GOAWAY, new requests go to a new connection, and those the origin
// did not process are sent again there. An origin that chooses http/1.1 (or
// nothing) is remembered and left to the HTTP/1.1 path.
//
// Bounded: an origin without connections is forgotten, and at most
// kRememberedHttp1Origins origins are remembered as HTTP/1.1 ones.
//
// One event loop, no locks; clear() only from that loop or while it stands.
class H2OriginPool {
 public:
  static constexpr std::size_t kRememberedHttp1Origins = 1024;

  H2OriginPool() = default;
  H2OriginPool(const H2OriginPool &) = delete;
  H2OriginPool &operator=(const H2OriginPool &) = delete;

  struct Result {
    std::optional<OriginAnswer> answer;  // sent over HTTP/2
    // Else: the origin speaks HTTP/1.1; when set, a fresh connection to it.
    bool use_http1 = false;
    std::optional<TlsStream> http1_connection;
    std::string error;  // neither: why it failed
    boost::system::error_code failure;
  };

  // Whether the origin is known to choose http/1.1.
  bool speaks_http1(const std::string &origin_key) const {
    return http1_origins_.contains(origin_key);
  }

  boost::asio::awaitable<Result> send(const OriginRequest &request, const OriginAddress &address,
                                      const OriginConnector &connector, const Deadlines &deadlines);

  // Closes every HTTP/2 connection.
  void clear();

 private:
  struct Origin {
    explicit Origin(boost::asio::any_io_executor executor) : opened(std::move(executor)) {}
    std::vector<std::shared_ptr<H2OriginSession>> sessions;
    bool opening = false;
    std::uint64_t opens_finished = 0;
    std::string open_error;
    boost::system::error_code open_failure;
    boost::asio::steady_timer opened;  // wakes the requests waiting for an open
  };

  boost::asio::awaitable<std::shared_ptr<H2OriginSession>> session_for(
      const OriginAddress &address, const OriginConnector &connector, const Deadlines &deadlines,
      Result &result);
  std::shared_ptr<Origin> origin(const std::string &key, boost::asio::any_io_executor executor);
  void remember_http1(const std::string &key);
  void forget_unused_origins();

  std::unordered_map<std::string, std::shared_ptr<Origin>> origins_;
  std::unordered_set<std::string> http1_origins_;
};

}  // namespace vesk::transport
