#pragma once

#include <openssl/x509.h>

#include <span>
#include <string>
#include <vector>

namespace vesk::certificate {

// Appends one X.509 v3 extension each to `certificate`, in the order of the
// calls. Each throws CertificateError when OpenSSL cannot build the extension.

// subjectAlternativeName, not critical: one dNSName per entry, copied verbatim.
void add_subject_alt_names(X509 *certificate, const std::vector<std::string> &dns_names);

// keyUsage, critical: digitalSignature, keyCertSign, cRLSign.
void add_ca_key_usage(X509 *certificate);

// extendedKeyUsage, not critical: serverAuth, clientAuth.
void add_server_client_auth_usage(X509 *certificate);

// subjectKeyIdentifier, not critical.
void add_subject_key_identifier(X509 *certificate, std::span<const unsigned char> key_identifier);

// authorityKeyIdentifier, not critical, with the keyIdentifier field only.
void add_authority_key_identifier(X509 *certificate, std::span<const unsigned char> key_identifier);

// basicConstraints, critical: cA true with the given path length.
void add_ca_basic_constraints(X509 *certificate, long path_length);

}  // namespace vesk::certificate
