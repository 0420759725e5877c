#include "test_certificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace vesk::test {
namespace {

struct PkeyFree {
  void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct X509Free {
  void operator()(X509 *cert) const { X509_free(cert); }
};
struct FileClose {
  void operator()(FILE *file) const { std::fclose(file); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using Cert = std::unique_ptr<X509, X509Free>;

void check(bool ok, const char *what) {
  if (!ok) throw std::runtime_error(std::string("test certificate: ") + what + " failed");
}

Pkey make_key() {
  Pkey key(EVP_RSA_gen(2048));
  check(key != nullptr, "RSA key generation");
  return key;
}

void set_name(X509_NAME *name, const char *common_name) {
  check(X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char *>("Velkor Test"), -1, -1,
                                   0) == 1,
        "subject organisation");
  check(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char *>(common_name), -1, -1,
                                   0) == 1,
        "subject common name");
}

void add_extension(X509 *cert, X509 *issuer, int nid, const std::string &value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION *extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
  check(extension != nullptr, "certificate extension");
  const bool added = X509_add_ext(cert, extension, -1) == 1;
  X509_EXTENSION_free(extension);
  check(added, "adding a certificate extension");
}

Cert make_cert(EVP_PKEY *key, const char *common_name, long serial) {
  Cert cert(X509_new());
  check(cert != nullptr, "X509_new");
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 30L * 24 * 3600);
  X509_set_pubkey(cert.get(), key);
  set_name(X509_get_subject_name(cert.get()), common_name);
  return cert;
}

void write_pem(const std::filesystem::path &path, auto write) {
  std::unique_ptr<FILE, FileClose> file(std::fopen(path.c_str(), "wb"));
  check(file != nullptr, "opening a PEM file for writing");
  check(write(file.get()) == 1, "writing a PEM file");
}

}  // namespace

TestCertificates make_test_certificates(const std::filesystem::path &directory,
                                        const std::vector<std::string> &extra_dns_names) {
  Pkey root_key = make_key();
  Cert root = make_cert(root_key.get(), "Velkor Test Root", 1);
  check(X509_set_issuer_name(root.get(), X509_get_subject_name(root.get())) == 1, "root issuer");
  add_extension(root.get(), root.get(), NID_basic_constraints, "critical,CA:TRUE");
  add_extension(root.get(), root.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
  add_extension(root.get(), root.get(), NID_subject_key_identifier, "hash");
  check(X509_sign(root.get(), root_key.get(), EVP_sha256()) > 0, "signing the root");

  Pkey leaf_key = make_key();
  Cert leaf = make_cert(leaf_key.get(), "localhost", 2);
  check(X509_set_issuer_name(leaf.get(), X509_get_subject_name(root.get())) == 1, "leaf issuer");
  std::string names = "DNS:localhost,IP:127.0.0.1";
  for (const std::string &name : extra_dns_names) names += ",DNS:" + name;
  add_extension(leaf.get(), root.get(), NID_subject_alt_name, names);
  add_extension(leaf.get(), root.get(), NID_basic_constraints, "critical,CA:FALSE");
  add_extension(leaf.get(), root.get(), NID_key_usage, "critical,digitalSignature,keyEncipherment");
  add_extension(leaf.get(), root.get(), NID_ext_key_usage, "serverAuth");
  add_extension(leaf.get(), root.get(), NID_authority_key_identifier, "keyid");
  check(X509_sign(leaf.get(), root_key.get(), EVP_sha256()) > 0, "signing the leaf");

  TestCertificates files{directory / "root.pem", directory / "leaf.pem",
                         directory / "leaf.key.pem"};
  write_pem(files.root_cert, [&](FILE *f) { return PEM_write_X509(f, root.get()); });
  write_pem(files.leaf_cert, [&](FILE *f) { return PEM_write_X509(f, leaf.get()); });
  // PEM_write_PrivateKey writes the unencrypted PKCS 8 "PRIVATE KEY" form.
  write_pem(files.leaf_key, [&](FILE *f) {
    return PEM_write_PrivateKey(f, leaf_key.get(), nullptr, nullptr, 0, nullptr, nullptr);
  });
  return files;
}

}  // namespace vesk::test
