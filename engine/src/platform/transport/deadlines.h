#pragma once

#include <chrono>

namespace vesk::transport {

// Every wait on the network has a bound, and the bounds live here. A browser
// must never hang on a silent origin, and a peer that sends nothing must not
// keep a descriptor, a coroutine or memory for long. Both servers (the web
// service and the intercepting proxy) and the origin client use these
// values; tests set shorter ones through Deadlines.

// --- The browser's side of both servers.
// An accepted connection's TLS handshake, and a tunnel's first bytes.
inline constexpr std::chrono::seconds kTlsHandshake{10};
// A request head from its first byte to its end; an HTTP/2 header block
// (HEADERS and its CONTINUATION frames) from its start to its end.
inline constexpr std::chrono::seconds kRequestHead{10};
// Each piece of a request body the server waits for.
inline constexpr std::chrono::seconds kBodyRead{60};
// Each write toward the browser; on HTTP/2 also a stream whose
// flow-control window stays shut while its answer waits to be sent.
inline constexpr std::chrono::seconds kBodyWrite{60};
// A kept-alive connection without a request in progress.
inline constexpr std::chrono::seconds kIdleKeepAlive{60};

// --- The origin's side.
// Looking up an origin's name.
inline constexpr std::chrono::seconds kDnsLookup{10};
// Connecting to an origin and its TLS handshake.
inline constexpr std::chrono::seconds kUpstreamConnect{15};
// From the end of a request to the head of its answer (nginx's
// proxy_read_timeout has the same default).
inline constexpr std::chrono::seconds kUpstreamAnswerHead{60};
// Each piece of an answer body, and each write of a request body.
inline constexpr std::chrono::seconds kUpstreamBody{60};
// An idle pooled origin connection; servers commonly drop theirs after a
// minute, so older ones are not worth a try.
inline constexpr std::chrono::seconds kUpstreamIdle{50};

// --- Relays.
// A relayed WebSocket without a frame from a side: a ping goes out after
// half of it, and a side that answers nothing by its end is closed.
inline constexpr std::chrono::seconds kWebSocketIdle{60};
// A CONNECT tunnel relayed unread, silent in both directions. Long enough
// for a quiet WebSocket or a long poll inside it.
inline constexpr std::chrono::minutes kTunnelIdle{5};

// --- Stopping.
// How long requests in progress may go on after a graceful stop.
inline constexpr std::chrono::seconds kGracefulStop{30};

// The deadlines one server or client works with: the constants above unless
// a test sets shorter ones.
struct Deadlines {
  std::chrono::milliseconds tls_handshake = kTlsHandshake;
  std::chrono::milliseconds request_head = kRequestHead;
  std::chrono::milliseconds body_read = kBodyRead;
  std::chrono::milliseconds body_write = kBodyWrite;
  std::chrono::milliseconds idle_keep_alive = kIdleKeepAlive;
  std::chrono::milliseconds dns_lookup = kDnsLookup;
  std::chrono::milliseconds upstream_connect = kUpstreamConnect;
  std::chrono::milliseconds upstream_answer_head = kUpstreamAnswerHead;
  std::chrono::milliseconds upstream_body = kUpstreamBody;
  std::chrono::milliseconds upstream_idle = kUpstreamIdle;
  std::chrono::milliseconds websocket_idle = kWebSocketIdle;
  std::chrono::milliseconds tunnel_idle = kTunnelIdle;
  std::chrono::milliseconds graceful_stop = kGracefulStop;
};

}  // namespace vesk::transport
