#pragma once

#include <openssl/evp.h>

#include <array>
#include <cstdint>

namespace vesk::certificate {

// The SHA-256 digest of a public key's DER encoding (for RSA the PKCS #1
// RSAPublicKey), from which a certificate's serial number and key identifier
// are derived.
class PublicKeyDigest {
 public:
  static constexpr std::size_t kKeyIdentifierSize = 20;

  // Throws CertificateError when the key cannot be encoded.
  explicit PublicKeyDigest(const EVP_PKEY *key);

  // The first 8 bytes of the digest read as an unsigned little-endian integer.
  std::uint64_t serial_number() const;

  // The first 20 bytes of the digest.
  std::array<unsigned char, kKeyIdentifierSize> key_identifier() const;

 private:
  std::array<unsigned char, 32> digest_{};
};

}  // namespace vesk::certificate
