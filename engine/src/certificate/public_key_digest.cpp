#include "certificate/public_key_digest.h"

#include <openssl/crypto.h>
#include <openssl/sha.h>
#include <openssl/x509.h>

#include <algorithm>

#include "certificate/certificate_error.h"

namespace vesk::certificate {

PublicKeyDigest::PublicKeyDigest(const EVP_PKEY *key) {
  unsigned char *der = nullptr;
  const int length = key == nullptr ? 0 : i2d_PublicKey(key, &der);
  if (length <= 0) {
    throw CertificateError::from_openssl("cannot encode the public key");
  }
  SHA256(der, static_cast<std::size_t>(length), digest_.data());
  OPENSSL_free(der);
}

std::uint64_t PublicKeyDigest::serial_number() const {
  std::uint64_t serial = 0;
  for (std::size_t index = 0; index < 8; ++index) {
    serial |= static_cast<std::uint64_t>(digest_[index]) << (8 * index);
  }
  return serial;
}

std::array<unsigned char, PublicKeyDigest::kKeyIdentifierSize> PublicKeyDigest::key_identifier()
    const {
  std::array<unsigned char, kKeyIdentifierSize> identifier{};
  std::copy_n(digest_.begin(), identifier.size(), identifier.begin());
  return identifier;
}

}  // namespace vesk::certificate
