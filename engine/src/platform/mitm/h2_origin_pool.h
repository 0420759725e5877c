#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/mitm/h2_origin_session.h"
#include "platform/mitm/origin_connector.h"
#include "platform/mitm/proxied_message.h"
#include "platform/mitm/upstream_answer.h"
#include "platform/transport/deadlines.h"

namespace vesk::mitm {

// The HTTP/2 connections of one worker's origin client, per https origin.
// TLS connections offer ALPN "h2" then "http/1.1"; an origin that chooses
// h2 gets one multiplexed connection, shared by every request of this
// worker. Requests that arrive while it is being opened wait for it rather
// than open their own. When the origin's SETTINGS_MAX_CONCURRENT_STREAMS is
// reached, a further connection is opened (no request waits for another's
// answer). After a GOAWAY, new requests go to a new connection, and those
// the origin did not process are sent again there. An origin that chooses
// http/1.1 (or nothing) is remembered and left to the HTTP/1.1 path.
//
// One event loop, no locks; clear() only from that loop or while it stands.
class H2OriginPool {
 public:
  H2OriginPool(std::shared_ptr<const OriginConnector> connector,
               const transport::Deadlines &deadlines);
  H2OriginPool(const H2OriginPool &) = delete;
  H2OriginPool &operator=(const H2OriginPool &) = delete;

  struct Result {
    std::optional<UpstreamAnswer> answer;  // sent over HTTP/2
    // Else: the origin speaks HTTP/1.1; when set, a fresh connection to it.
    bool use_http1 = false;
    std::optional<TlsStream> http1_connection;
    std::string error;  // neither: why it failed
  };

  // Whether the origin is known to choose http/1.1.
  bool speaks_http1(const std::string &origin_key) const {
    return http1_origins_.contains(origin_key);
  }

  boost::asio::awaitable<Result> send(const ProxiedRequest &request, const OriginAddress &address);

  // Closes every HTTP/2 connection.
  void clear();

 private:
  struct Origin {
    explicit Origin(boost::asio::any_io_executor executor) : opened(std::move(executor)) {}
    std::vector<std::shared_ptr<H2OriginSession>> sessions;
    bool opening = false;
    std::uint64_t opens_finished = 0;
    std::string open_error;
    boost::asio::steady_timer opened;  // wakes the requests waiting for an open
  };

  boost::asio::awaitable<std::shared_ptr<H2OriginSession>> session_for(const OriginAddress &address,
                                                                       Result &result);
  std::shared_ptr<Origin> origin(const std::string &key, boost::asio::any_io_executor executor);

  std::shared_ptr<const OriginConnector> connector_;
  transport::Deadlines deadlines_;
  std::unordered_map<std::string, std::shared_ptr<Origin>> origins_;
  std::unordered_set<std::string> http1_origins_;
};

}  // namespace vesk::mitm
