#include "certificate/signing_ca.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/pem.h>

#include <utility>

#include "certificate/certificate_error.h"

namespace vesk::certificate {
namespace {

BioPtr memory_bio(const std::string &text) {
  BioPtr bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
  if (!bio) {
    throw CertificateError::from_openssl("cannot allocate a memory buffer");
  }
  return bio;
}

X509Ptr parse_certificate(const std::string &pem, const std::string &path) {
  ERR_clear_error();
  const BioPtr bio = memory_bio(pem);
  X509Ptr certificate(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
  if (!certificate) {
    throw CertificateError::from_openssl("the CA certificate file " + path +
                                         " does not hold a readable PEM X.509 certificate");
  }
  return certificate;
}

// Reads the first PEM block and accepts it only with the PKCS #8 label.
EvpPkeyPtr parse_private_key(const std::string &pem, const std::string &path) {
  ERR_clear_error();
  const BioPtr bio = memory_bio(pem);
  char *label = nullptr;
  char *header = nullptr;
  unsigned char *der = nullptr;
  long length = 0;
  if (PEM_read_bio(bio.get(), &label, &header, &der, &length) != 1) {
    throw CertificateError::from_openssl("the CA key file " + path + " does not hold a PEM block");
  }
  const std::string found_label = label;
  OPENSSL_free(label);
  OPENSSL_free(header);
  if (found_label != PEM_STRING_PKCS8INF) {
    OPENSSL_free(der);
    throw CertificateError("the CA key file " + path + " holds a \"" + found_label +
                           "\" block, not an unencrypted PKCS #8 \"PRIVATE KEY\"");
  }
  const unsigned char *cursor = der;
  const Pkcs8InfoPtr info(d2i_PKCS8_PRIV_KEY_INFO(nullptr, &cursor, length));
  OPENSSL_free(der);
  EvpPkeyPtr key(info ? EVP_PKCS82PKEY(info.get()) : nullptr);
  if (!key) {
    throw CertificateError::from_openssl("the CA key file " + path +
                                         " does not hold a usable PKCS #8 private key");
  }
  return key;
}

std::time_t to_time(const ASN1_TIME *time, const std::string &what) {
  std::tm broken_down{};
  if (ASN1_TIME_to_tm(time, &broken_down) != 1) {
    throw CertificateError::from_openssl(what + " is not a valid time");
  }
  return timegm(&broken_down);
}

}  // namespace

SigningCa SigningCa::from_pem(const std::string &certificate_pem,
                              const std::string &certificate_path, const std::string &key_pem,
                              const std::string &key_path) {
  X509Ptr certificate = parse_certificate(certificate_pem, certificate_path);
  EvpPkeyPtr key = parse_private_key(key_pem, key_path);
  if (X509_check_private_key(certificate.get(), key.get()) != 1) {
    ERR_clear_error();
    throw CertificateError("the private key in " + key_path +
                           " does not belong to the CA certificate in " + certificate_path);
  }
  return SigningCa(std::move(certificate), std::move(key), certificate_path);
}

SigningCa::SigningCa(X509Ptr certificate, EvpPkeyPtr key, const std::string &certificate_path)
    : certificate_(std::move(certificate)), key_(std::move(key)) {
  int digest_nid = NID_undef;
  const int signature_nid = X509_get_signature_nid(certificate_.get());
  if (OBJ_find_sigid_algs(signature_nid, &digest_nid, nullptr) != 1) {
    throw CertificateError("the CA certificate in " + certificate_path +
                           " uses an unknown signature algorithm");
  }
  if (digest_nid != NID_undef) {
    signature_digest_ = EVP_get_digestbynid(digest_nid);
    if (signature_digest_ == nullptr) {
      throw CertificateError("the digest of the CA certificate's signature algorithm (" +
                             std::string(OBJ_nid2ln(signature_nid)) + ") is not available");
    }
  }
  const std::string validity = "the validity of the CA certificate in " + certificate_path;
  not_before_ = to_time(X509_get0_notBefore(certificate_.get()), validity + " (not before)");
  not_after_ = to_time(X509_get0_notAfter(certificate_.get()), validity + " (not after)");
}

}  // namespace vesk::certificate
