#pragma once

#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/mitm/h2_origin_pool.h"
#include "platform/mitm/origin_connection.h"
#include "platform/mitm/origin_connector.h"
#include "platform/mitm/proxied_message.h"
#include "platform/mitm/upstream_answer.h"
#include "platform/transport/deadlines.h"

namespace vesk::mitm {

// The proxy's client toward origins, one per worker event loop: sends a
// request (its body streamed up) and returns the answer as soon as its head
// has arrived, the body streaming behind it.
//
// https origins that choose "h2" by ALPN get one multiplexed HTTP/2
// connection per worker (see H2OriginPool); the others, and every http://
// origin, are spoken to in HTTP/1.1 over connections kept alive and reused
// per origin. HTTP/1.1 header names go out as given (received names keep
// their case; the Host and framing fields it adds are in title case);
// HTTP/2 names go in lower case.
class OriginClient {
 public:
  OriginClient(std::shared_ptr<const OriginConnector> connector,
               const transport::Deadlines &deadlines);
  OriginClient(const OriginClient &) = delete;
  OriginClient &operator=(const OriginClient &) = delete;

  // Failures are values: `error` set, status 502.
  boost::asio::awaitable<UpstreamAnswer> send(ProxiedRequest request);

  // Closes every idle HTTP/1.1 connection and every HTTP/2 connection. Only
  // while the worker's loop is not running or from that loop.
  void clear() {
    idle_.clear();
    h2_.clear();
  }

 private:
  static constexpr std::size_t kIdlePerOrigin = 16;

  // Over HTTP/2 when the origin chooses it by ALPN: the answer (or failure).
  // Otherwise none, and `http1` is the fresh connection it was offered on
  // (or stays null).
  boost::asio::awaitable<std::optional<UpstreamAnswer>> send_h2(
      const ProxiedRequest &request, const OriginAddress &address,
      std::shared_ptr<OriginConnection> &http1);
  boost::asio::awaitable<std::shared_ptr<OriginConnection>> open(const OriginAddress &address,
                                                                 std::string &error);
  std::shared_ptr<OriginConnection> take_idle(const std::string &key);
  void give_back(std::shared_ptr<OriginConnection> connection);

  std::shared_ptr<const OriginConnector> connector_;
  transport::Deadlines deadlines_;
  H2OriginPool h2_;
  std::unordered_map<std::string, std::vector<std::shared_ptr<OriginConnection>>> idle_;
};

}  // namespace vesk::mitm
