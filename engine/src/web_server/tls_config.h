#pragma once

#include <memory>
#include <string>

namespace boost::asio::ssl {
class context;
}

namespace vesk::web_server {

// A TLS server configuration, or why the certificate and key were rejected.
struct TlsConfig {
  std::shared_ptr<boost::asio::ssl::context> context;
  std::string error;
};

// Builds the TLS configuration of the HTTPS port: every PEM certificate of
// `cert_path` in file order as the chain (leaf first), with the first
// unencrypted PKCS 8 private key ("PRIVATE KEY" block) of `key_path`; other
// key encodings are not recognised. Rejections are returned as errors; a
// file that cannot be read throws std::runtime_error.
TlsConfig load_tls_config(const std::string &cert_path, const std::string &key_path);

}  // namespace vesk::web_server
