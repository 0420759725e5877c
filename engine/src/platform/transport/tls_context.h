#pragma once

#include <memory>

namespace boost::asio::ssl {
class context;
}

namespace vesk::transport {

// A TLS server context with the library's safe defaults: TLS 1.2 and 1.3
// only, its default cipher suites and groups, no client certificates, no
// compression, no renegotiation. The caller adds the certificate chain and
// private key; Server::bind adds ALPN.
std::shared_ptr<boost::asio::ssl::context> make_server_tls_context();

// The TLS client context of connections to origins: TLS 1.2 and later,
// certificates verified against the system's trusted roots (OpenSSL's
// default paths, so SSL_CERT_FILE and SSL_CERT_DIR apply); each connection
// adds the host name to check and its ALPN offer. Connections resume the
// sessions their origins gave before (see tls_session_cache.h).
std::shared_ptr<boost::asio::ssl::context> make_client_tls_context();

// Installs the server-side ALPN choice on `context`: "h2" when the client
// offers it, else "http/1.1"; no ALPN answer when nothing overlaps.
void install_alpn(boost::asio::ssl::context &context);

}  // namespace vesk::transport
