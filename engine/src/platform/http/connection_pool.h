#pragma once

#include <boost/asio/execution_context.hpp>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/http/upstream_connection.h"

namespace vesk::http {

// Idle keep-alive upstream connections of one event loop, by origin. As a
// service of that loop it ends with it, so no connection outlives the loop
// its socket belongs to.
class ConnectionPool final : public boost::asio::execution_context::service {
 public:
  using key_type = ConnectionPool;
  static boost::asio::execution_context::id id;

  explicit ConnectionPool(boost::asio::execution_context &context);

  // An idle connection to `origin`, or null. With `probe`, each candidate is
  // first checked for a close the server sent meanwhile; a caller that may
  // send its request again on a new connection skips that system call.
  std::unique_ptr<UpstreamConnection> take(const std::string &origin, bool probe);
  // Keeps `connection` for a later request to `origin`.
  void give_back(const std::string &origin, std::unique_ptr<UpstreamConnection> connection);

 private:
  void shutdown() override;

  std::mutex mutex_;
  std::map<std::string, std::vector<std::unique_ptr<UpstreamConnection>>> idle_;
};

}  // namespace vesk::http
