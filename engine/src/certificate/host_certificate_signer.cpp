#include "certificate/host_certificate_signer.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <array>

#include "certificate/certificate_error.h"

namespace vesk::certificate {
namespace {

constexpr long kValiditySeconds = 365L * 24 * 60 * 60;
constexpr long kBackdateSeconds = 60;

BioPtr memory_bio(const std::string &text) {
  BioPtr bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
  if (!bio) throw CertificateError::from_openssl("cannot read PEM text");
  return bio;
}

// Critical when the certificate has no subject name (RFC 5280 4.2.1.6).
void add_subject_alt_name(X509 *cert, const std::string &host, bool critical) {
  GeneralNamesPtr names(GENERAL_NAMES_new());
  GENERAL_NAME *name = GENERAL_NAME_new();
  if (!names || name == nullptr) {
    GENERAL_NAME_free(name);
    throw CertificateError::from_openssl("cannot make the subject alternative name");
  }
  sk_GENERAL_NAME_push(names.get(), name);  // owned by `names` from here on
  if (ASN1_OCTET_STRING *ip = a2i_IPADDRESS(host.c_str())) {
    GENERAL_NAME_set0_value(name, GEN_IPADD, ip);
  } else {
    ERR_clear_error();  // not an IP address: a host name
    ASN1_IA5STRING *dns = ASN1_IA5STRING_new();
    if (dns == nullptr || ASN1_STRING_set(dns, host.data(), static_cast<int>(host.size())) != 1) {
      ASN1_IA5STRING_free(dns);
      throw CertificateError::from_openssl("cannot name " + host);
    }
    GENERAL_NAME_set0_value(name, GEN_DNS, dns);
  }
  if (X509_add1_ext_i2d(cert, NID_subject_alt_name, names.get(), critical ? 1 : 0,
                        X509V3_ADD_DEFAULT) != 1) {
    throw CertificateError::from_openssl("cannot add the subject alternative name for " + host);
  }
}

}  // namespace

HostCertificateSigner::HostCertificateSigner(const std::string &certificate_pem,
                                             const std::string &key_pem) {
  ERR_clear_error();
  auto key_bio = memory_bio(key_pem);
  ca_key_.reset(PEM_read_bio_PrivateKey(key_bio.get(), nullptr, nullptr, nullptr));
  if (!ca_key_) throw CertificateError::from_openssl("the CA key is not a PEM private key");
  auto cert_bio = memory_bio(certificate_pem);
  ca_certificate_.reset(PEM_read_bio_X509(cert_bio.get(), nullptr, nullptr, nullptr));
  if (!ca_certificate_) {
    throw CertificateError::from_openssl("the CA certificate is not a PEM X.509 certificate");
  }
}

X509Ptr HostCertificateSigner::sign(const std::string &host, std::time_t now) const {
  X509Ptr cert(X509_new());
  if (!cert || X509_set_version(cert.get(), X509_VERSION_3) != 1) {
    throw CertificateError::from_openssl("cannot make a certificate");
  }

  std::array<unsigned char, 16> serial_bytes{};
  if (RAND_bytes(serial_bytes.data(), serial_bytes.size()) != 1) {
    throw CertificateError::from_openssl("no random serial number");
  }
  OpensslPtr<BIGNUM, BN_free> serial(BN_bin2bn(serial_bytes.data(), serial_bytes.size(), nullptr));
  if (!serial || !BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert.get()))) {
    throw CertificateError::from_openssl("cannot set the serial number");
  }

  const bool named = host.size() <= kMaxCommonName;
  if (named &&
      X509_NAME_add_entry_by_NID(X509_get_subject_name(cert.get()), NID_commonName, MBSTRING_UTF8,
                                 reinterpret_cast<const unsigned char *>(host.c_str()),
                                 static_cast<int>(host.size()), -1, 0) != 1) {
    throw CertificateError::from_openssl("cannot name the certificate for " + host);
  }
  if (X509_set_issuer_name(cert.get(), X509_get_subject_name(ca_certificate_.get())) != 1) {
    throw CertificateError::from_openssl("cannot set the issuer of the certificate for " + host);
  }

  const std::time_t not_before = now - kBackdateSeconds;
  if (!ASN1_TIME_set(X509_getm_notBefore(cert.get()), not_before) ||
      !ASN1_TIME_set(X509_getm_notAfter(cert.get()), not_before + kValiditySeconds)) {
    throw CertificateError::from_openssl("cannot set the validity");
  }
  if (X509_set_pubkey(cert.get(), ca_key_.get()) != 1) {
    throw CertificateError::from_openssl("cannot set the public key");
  }
  add_subject_alt_name(cert.get(), host, !named);
  if (X509_sign(cert.get(), ca_key_.get(), EVP_sha256()) == 0) {
    throw CertificateError::from_openssl("cannot sign the certificate for " + host);
  }
  return cert;
}

}  // namespace vesk::certificate
