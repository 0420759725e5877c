#pragma once

#include <ctime>
#include <string>

#include "certificate/openssl_handles.h"

namespace vesk::certificate {

// The CA that signs server certificates, rebuilt from its two PEM files: its
// subject becomes the issuer, its signature algorithm the signature algorithm
// and its private key signs.
class SigningCa {
 public:
  // Parses the CA certificate (the first CERTIFICATE block of `certificate_pem`)
  // and its unencrypted PKCS #8 private key. The paths only name the sources in
  // error messages. Throws CertificateError when either text is unusable or the
  // key does not belong to the certificate.
  static SigningCa from_pem(const std::string &certificate_pem, const std::string &certificate_path,
                            const std::string &key_pem, const std::string &key_path);

  X509 *certificate() const { return certificate_.get(); }
  EVP_PKEY *key() const { return key_.get(); }
  // The digest of the CA certificate's signature algorithm; null for algorithms
  // without a separate digest (Ed25519).
  const EVP_MD *signature_digest() const { return signature_digest_; }
  std::time_t not_before() const { return not_before_; }
  std::time_t not_after() const { return not_after_; }

 private:
  SigningCa(X509Ptr certificate, EvpPkeyPtr key, const std::string &certificate_path);

  X509Ptr certificate_;
  EvpPkeyPtr key_;
  const EVP_MD *signature_digest_ = nullptr;
  std::time_t not_before_ = 0;
  std::time_t not_after_ = 0;
};

}  // namespace vesk::certificate
