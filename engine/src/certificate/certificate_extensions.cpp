#include "certificate/certificate_extensions.h"

#include <openssl/objects.h>
#include <openssl/x509v3.h>

#include "certificate/certificate_error.h"
#include "certificate/openssl_handles.h"

namespace vesk::certificate {
namespace {

constexpr int kCritical = 1;
constexpr int kNotCritical = 0;

template <typename Pointer>
Pointer checked(Pointer pointer, const char *what) {
  if (!pointer) {
    throw CertificateError::from_openssl(std::string("cannot allocate ") + what);
  }
  return pointer;
}

void append(X509 *certificate, int nid, void *value, int critical) {
  if (X509_add1_ext_i2d(certificate, nid, value, critical, X509V3_ADD_APPEND) != 1) {
    throw CertificateError::from_openssl(std::string("cannot add the ") + OBJ_nid2ln(nid) +
                                         " extension");
  }
}

Asn1OctetStringPtr octet_string(std::span<const unsigned char> bytes) {
  Asn1OctetStringPtr octets = checked(Asn1OctetStringPtr(ASN1_OCTET_STRING_new()), "a key id");
  if (ASN1_OCTET_STRING_set(octets.get(), bytes.data(), static_cast<int>(bytes.size())) != 1) {
    throw CertificateError::from_openssl("cannot store a key identifier");
  }
  return octets;
}

}  // namespace

void add_subject_alt_names(X509 *certificate, const std::vector<std::string> &dns_names) {
  GeneralNamesPtr names = checked(GeneralNamesPtr(GENERAL_NAMES_new()), "the alternative names");
  for (const std::string &dns_name : dns_names) {
    ASN1_IA5STRING *text = checked(ASN1_IA5STRING_new(), "a dNSName");
    GENERAL_NAME *name = GENERAL_NAME_new();
    if (name == nullptr) {
      ASN1_IA5STRING_free(text);
      throw CertificateError::from_openssl("cannot allocate a dNSName");
    }
    GENERAL_NAME_set0_value(name, GEN_DNS, text);
    if (sk_GENERAL_NAME_push(names.get(), name) == 0) {
      GENERAL_NAME_free(name);
      throw CertificateError::from_openssl("cannot allocate a dNSName");
    }
    if (ASN1_STRING_set(text, dns_name.data(), static_cast<int>(dns_name.size())) != 1) {
      throw CertificateError::from_openssl("cannot store the dNSName " + dns_name);
    }
  }
  append(certificate, NID_subject_alt_name, names.get(), kNotCritical);
}

void add_ca_key_usage(X509 *certificate) {
  constexpr int kDigitalSignature = 0;
  constexpr int kKeyCertSign = 5;
  constexpr int kCrlSign = 6;
  const Asn1BitStringPtr usage = checked(Asn1BitStringPtr(ASN1_BIT_STRING_new()), "key usage");
  for (const int bit : {kDigitalSignature, kKeyCertSign, kCrlSign}) {
    if (ASN1_BIT_STRING_set_bit(usage.get(), bit, 1) != 1) {
      throw CertificateError::from_openssl("cannot set a key usage bit");
    }
  }
  append(certificate, NID_key_usage, usage.get(), kCritical);
}

void add_server_client_auth_usage(X509 *certificate) {
  const ExtendedKeyUsagePtr usage =
      checked(ExtendedKeyUsagePtr(sk_ASN1_OBJECT_new_null()), "extended key usage");
  for (const int purpose : {NID_server_auth, NID_client_auth}) {
    // OBJ_nid2obj returns a built-in object; freeing the stack leaves it alone.
    if (sk_ASN1_OBJECT_push(usage.get(), OBJ_nid2obj(purpose)) == 0) {
      throw CertificateError::from_openssl("cannot list an extended key usage");
    }
  }
  append(certificate, NID_ext_key_usage, usage.get(), kNotCritical);
}

void add_subject_key_identifier(X509 *certificate, std::span<const unsigned char> key_identifier) {
  const Asn1OctetStringPtr identifier = octet_string(key_identifier);
  append(certificate, NID_subject_key_identifier, identifier.get(), kNotCritical);
}

void add_authority_key_identifier(X509 *certificate,
                                  std::span<const unsigned char> key_identifier) {
  const AuthorityKeyIdPtr authority =
      checked(AuthorityKeyIdPtr(AUTHORITY_KEYID_new()), "the authority key id");
  authority->keyid = octet_string(key_identifier).release();
  append(certificate, NID_authority_key_identifier, authority.get(), kNotCritical);
}

void add_ca_basic_constraints(X509 *certificate, long path_length) {
  const BasicConstraintsPtr constraints =
      checked(BasicConstraintsPtr(BASIC_CONSTRAINTS_new()), "basic constraints");
  constraints->ca = 0xFF;  // DER writes TRUE as 0xFF; browsers reject any other byte
  constraints->pathlen = checked(ASN1_INTEGER_new(), "the path length");
  if (ASN1_INTEGER_set(constraints->pathlen, path_length) != 1) {
    throw CertificateError::from_openssl("cannot store the path length");
  }
  append(certificate, NID_basic_constraints, constraints.get(), kCritical);
}

}  // namespace vesk::certificate
