#pragma once

#include <boost/asio/awaitable.hpp>
#include <memory>

#include "platform/transport/deadlines.h"
#include "platform/transport/origin_connector.h"
#include "platform/transport/origin_message.h"
#include "platform/transport/origin_pool.h"

namespace vesk::transport {

struct OriginClientOptions {
  Deadlines deadlines;
  // Offer "h2" to https origins by ALPN and speak HTTP/2 to those that take
  // it; otherwise every origin gets HTTP/1.1.
  bool offer_h2 = false;
  OriginPoolLimits pool;
  NameResolution names;
  // Targets never connected to: the engine's own listeners (null: none).
  std::shared_ptr<const OwnEndpoints> refused_targets;
};

// The engine's one client toward origins, for the web service's forwarding
// and the intercepting proxy: sends a request (its body streamed up) and
// returns the answer as soon as its head has arrived, the body streaming
// behind it. A caller that needs the whole answer reads the body to its end
// (read_whole_body, with a limit).
//
// Connections belong to the event loop that runs the request (OriginPool),
// so they never cross threads: kept-alive HTTP/1.1 connections are reused
// per origin; https origins that choose "h2" (when offered) get one
// multiplexed HTTP/2 connection per loop. A request that fails on a reused
// connection before any body byte was taken and any answer byte came is
// sent once more on a new connection.
//
// HTTP/1.1 header names go out as given (the Host and framing fields the
// client adds are in title case); HTTP/2 names go in lower case. Every wait
// has its deadline (see Deadlines). Failures are values, never exceptions.
// Thread-safe: one client may serve the coroutines of many loops at once.
class OriginClient {
 public:
  explicit OriginClient(OriginClientOptions options);

  boost::asio::awaitable<OriginAnswer> send(OriginRequest request) const;

  // Opens connections the way send() does (for the WebSocket relay).
  const OriginConnector &connector() const { return *connector_; }
  const OriginClientOptions &options() const { return options_; }

 private:
  OriginClientOptions options_;
  std::shared_ptr<const OriginConnector> connector_;
};

}  // namespace vesk::transport
