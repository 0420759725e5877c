#pragma once

#include <ctime>
#include <string>

#include "certificate/openssl_handles.h"

namespace vesk::certificate {

// Signs the certificates the intercepting proxy shows the browser, one per
// host, with the root CA.
//
// A host certificate names the host as its only subject alternative name (an
// iPAddress name when the host is an IP address, so browsers accept it) and,
// when the host fits the 64 characters X.509 allows a commonName, as its
// only commonName; a longer host (a valid DNS name may have 253) gets a
// certificate without a subject name and a critical alternative name
// instead, which browsers accept since they read only the alternative
// names. It carries 16 random serial bytes, is valid
// from a minute ago for 365 days, and reuses the CA's own key pair, so one
// private key serves every host.
class HostCertificateSigner {
 public:
  // The longest commonName X.509 allows (ub-common-name).
  static constexpr std::size_t kMaxCommonName = 64;

  // Parses the CA certificate and its private key (any PEM form OpenSSL
  // reads). Throws CertificateError with OpenSSL's reasons.
  HostCertificateSigner(const std::string &certificate_pem, const std::string &key_pem);

  // A fresh certificate for `host`, valid from `now` - 60 s. Throws
  // CertificateError when OpenSSL fails.
  X509Ptr sign(const std::string &host, std::time_t now) const;

  X509 *ca_certificate() const { return ca_certificate_.get(); }
  EVP_PKEY *key() const { return ca_key_.get(); }

 private:
  X509Ptr ca_certificate_;
  EvpPkeyPtr ca_key_;
};

}  // namespace vesk::certificate
