#include "platform/transport/tls_context.h"

#include <openssl/ssl.h>

#include <boost/asio/ssl/context.hpp>

#include "platform/transport/tls_session_cache.h"

namespace vesk::transport {
namespace {

// "h2" then "http/1.1", in the wire form of an ALPN protocol list.
constexpr unsigned char kServerProtocols[] = {2,   'h', '2', 8,   'h', 't',
                                              't', 'p', '/', '1', '.', '1'};

int select_protocol(SSL *, const unsigned char **out, unsigned char *out_length,
                    const unsigned char *offered, unsigned int offered_length, void *) {
  unsigned char *chosen = nullptr;
  unsigned char chosen_length = 0;
  // The server's preference order wins: h2 whenever the client offers it.
  if (SSL_select_next_proto(&chosen, &chosen_length, kServerProtocols, sizeof kServerProtocols,
                            offered, offered_length) != OPENSSL_NPN_NEGOTIATED) {
    return SSL_TLSEXT_ERR_NOACK;
  }
  *out = chosen;
  *out_length = chosen_length;
  return SSL_TLSEXT_ERR_OK;
}

}  // namespace

std::shared_ptr<boost::asio::ssl::context> make_server_tls_context() {
  namespace ssl = boost::asio::ssl;
  auto context = std::make_shared<ssl::context>(ssl::context::tls_server);
  SSL_CTX *native = context->native_handle();
  SSL_CTX_set_min_proto_version(native, TLS1_2_VERSION);
  SSL_CTX_set_max_proto_version(native, TLS1_3_VERSION);
  context->set_options(ssl::context::default_workarounds | ssl::context::no_compression |
                       ssl::context::single_dh_use);
  SSL_CTX_set_options(native, SSL_OP_NO_RENEGOTIATION | SSL_OP_CIPHER_SERVER_PREFERENCE);
  context->set_verify_mode(ssl::verify_none);
  return context;
}

std::shared_ptr<boost::asio::ssl::context> make_client_tls_context() {
  namespace ssl = boost::asio::ssl;
  auto context = std::make_shared<ssl::context>(ssl::context::tls_client);
  SSL_CTX_set_min_proto_version(context->native_handle(), TLS1_2_VERSION);
  keep_client_sessions(context->native_handle());
  context->set_default_verify_paths();
  context->set_verify_mode(ssl::verify_peer);
  return context;
}

void install_alpn(boost::asio::ssl::context &context) {
  SSL_CTX_set_alpn_select_cb(context.native_handle(), select_protocol, nullptr);
}

}  // namespace vesk::transport
