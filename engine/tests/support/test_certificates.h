#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vesk::test {

// PEM files of a throwaway certificate authority and one server certificate
// it signed.
struct TestCertificates {
  std::filesystem::path root_cert;  // the CA certificate ("CERTIFICATE")
  std::filesystem::path leaf_cert;  // the server certificate ("CERTIFICATE")
  std::filesystem::path leaf_key;   // its key, unencrypted PKCS 8 ("PRIVATE KEY")
};

// Makes a fresh RSA CA and a leaf certificate for "localhost", the IP
// address 127.0.0.1 and every name in `extra_dns_names`, valid from an hour
// ago for 30 days, and writes root.pem, leaf.pem and leaf.key.pem into
// `directory` (which must exist). Throws std::runtime_error when OpenSSL
// fails.
TestCertificates make_test_certificates(const std::filesystem::path &directory,
                                        const std::vector<std::string> &extra_dns_names = {});

}  // namespace vesk::test
