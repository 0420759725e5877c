#pragma once

#include <openssl/ssl.h>

#include <string>

namespace vesk::transport {

// Lets the connections of a TLS client context resume the sessions that
// origins gave earlier connections, so that opening another connection to
// an origin skips the key exchange and the certificate check (about a
// millisecond of CPU on each side, and a round trip with TLS 1.2). The
// sessions are kept per origin, at most a few hundred origins, for as long
// as the context lives; any thread may use it.
void keep_client_sessions(SSL_CTX *context);

// Before its handshake: offers `ssl` the session kept for `origin` (scheme,
// host and port), if there is one the origin may still resume, and keeps
// under `origin` the sessions this connection receives.
void resume_client_session(SSL *ssl, const std::string &origin);

}  // namespace vesk::transport
