#include "web_server/tls_config.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <boost/asio/ssl/context.hpp>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/transport/tls_context.h"
#include "web_server/file_reader.h"

namespace vesk::web_server {
namespace {

struct PemBlock {
  std::string name;
  std::string der;
};

std::string read_or_throw(const std::string &path, const char *what) {
  auto file = read_whole_file(path);
  if (!file.bytes)
    throw std::runtime_error(std::string("cannot read the ") + what + ": " + file.error);
  return std::move(*file.bytes);
}

// Every PEM block of `text` in order; reading stops at the first block that
// cannot be decoded.
std::vector<PemBlock> pem_blocks(const std::string &text) {
  std::vector<PemBlock> blocks;
  BIO *bio = BIO_new_mem_buf(text.data(), static_cast<int>(text.size()));
  if (bio == nullptr) throw std::bad_alloc();
  for (;;) {
    char *name = nullptr;
    char *header = nullptr;
    unsigned char *data = nullptr;
    long length = 0;
    if (PEM_read_bio(bio, &name, &header, &data, &length) != 1) break;
    blocks.push_back({name, std::string(reinterpret_cast<char *>(data), length)});
    OPENSSL_free(name);
    OPENSSL_free(header);
    OPENSSL_free(data);
  }
  BIO_free(bio);
  ERR_clear_error();
  return blocks;
}

std::string openssl_error() {
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return "unknown TLS library error";
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return text;
}

// Installs the chain and key; an error text when the TLS library rejects them.
std::string install_identity(SSL_CTX *context, const std::vector<std::string> &chain,
                             const std::string &key_der, const std::string &cert_path) {
  if (chain.empty()) return "Error: no PEM certificate found in " + cert_path;
  for (size_t i = 0; i < chain.size(); ++i) {
    const auto *bytes = reinterpret_cast<const unsigned char *>(chain[i].data());
    X509 *certificate = d2i_X509(nullptr, &bytes, static_cast<long>(chain[i].size()));
    if (certificate == nullptr) return "Error: " + openssl_error();
    const int installed = i == 0 ? SSL_CTX_use_certificate(context, certificate)
                                 : SSL_CTX_add1_chain_cert(context, certificate);
    X509_free(certificate);
    if (installed != 1) return "Error: " + openssl_error();
  }
  const auto *bytes = reinterpret_cast<const unsigned char *>(key_der.data());
  PKCS8_PRIV_KEY_INFO *info =
      d2i_PKCS8_PRIV_KEY_INFO(nullptr, &bytes, static_cast<long>(key_der.size()));
  EVP_PKEY *key = info != nullptr ? EVP_PKCS82PKEY(info) : nullptr;
  PKCS8_PRIV_KEY_INFO_free(info);
  if (key == nullptr) return "Error: " + openssl_error();
  const int installed = SSL_CTX_use_PrivateKey(context, key);
  EVP_PKEY_free(key);
  if (installed != 1 || SSL_CTX_check_private_key(context) != 1) {
    return "Error: " + openssl_error();
  }
  return {};
}

}  // namespace

TlsConfig load_tls_config(const std::string &cert_path, const std::string &key_path) {
  std::vector<std::string> chain;
  for (auto &block : pem_blocks(read_or_throw(cert_path, "certificate file"))) {
    if (block.name == "CERTIFICATE") chain.push_back(std::move(block.der));
  }
  std::optional<std::string> key_der;
  for (auto &block : pem_blocks(read_or_throw(key_path, "key file"))) {
    if (block.name == "PRIVATE KEY") {
      key_der = std::move(block.der);
      break;
    }
  }
  if (!key_der) return {nullptr, "Could not locate PKCS 8 private keys in " + key_path};

  auto context = transport::make_server_tls_context();
  auto error = install_identity(context->native_handle(), chain, *key_der, cert_path);
  if (!error.empty()) return {nullptr, std::move(error)};
  return {std::move(context), {}};
}

}  // namespace vesk::web_server
