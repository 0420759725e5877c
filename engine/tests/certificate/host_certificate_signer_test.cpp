#include "certificate/host_certificate_signer.h"

#include <gtest/gtest.h>
#include <openssl/x509v3.h>

#include <fstream>
#include <sstream>

#include "certificate/certificate_error.h"
#include "certificate/certificate_manager.h"
#include "temp_dir.h"

namespace vesk::certificate {
namespace {

std::string read_file(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string name_entry(X509_NAME *name, int nid) {
  const int index = X509_NAME_get_index_by_NID(name, nid, -1);
  if (index < 0) return "";
  const ASN1_STRING *data = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index));
  return {reinterpret_cast<const char *>(ASN1_STRING_get0_data(data)),
          static_cast<size_t>(ASN1_STRING_length(data))};
}

// The only subject alternative name of `cert`, and whether its extension is
// critical.
struct AltName {
  int type = -1;
  std::string dns;
  bool critical = false;
};

AltName only_alt_name(X509 *cert) {
  AltName found;
  int critical = 0;
  auto *names = static_cast<GENERAL_NAMES *>(
      X509_get_ext_d2i(cert, NID_subject_alt_name, &critical, nullptr));
  if (names == nullptr || sk_GENERAL_NAME_num(names) != 1) {
    GENERAL_NAMES_free(names);
    return found;
  }
  const GENERAL_NAME *name = sk_GENERAL_NAME_value(names, 0);
  found.type = name->type;
  if (name->type == GEN_DNS) {
    found.dns = reinterpret_cast<const char *>(ASN1_STRING_get0_data(name->d.dNSName));
  }
  found.critical = critical == 1;
  GENERAL_NAMES_free(names);
  return found;
}

// One root CA made by the engine itself, shared by the tests of this file.
class HostCertificateSignerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    directory_ = new test::TempDir;
    const auto cert = (directory_->path() / "root_crt.crt").string();
    const auto key = (directory_->path() / "root.key").string();
    ASSERT_TRUE(VESKCertificateManager().generate_ca_file(cert, key).ok());
    cert_pem_ = new std::string(read_file(cert));
    key_pem_ = new std::string(read_file(key));
  }
  static void TearDownTestSuite() {
    delete directory_;
    delete cert_pem_;
    delete key_pem_;
  }

  HostCertificateSigner signer_{*cert_pem_, *key_pem_};

  static test::TempDir *directory_;
  static std::string *cert_pem_;
  static std::string *key_pem_;
};

test::TempDir *HostCertificateSignerTest::directory_ = nullptr;
std::string *HostCertificateSignerTest::cert_pem_ = nullptr;
std::string *HostCertificateSignerTest::key_pem_ = nullptr;

TEST_F(HostCertificateSignerTest, HostCertificateHasTheProxyProfile) {
  const std::time_t now = 1'800'000'000;
  const auto cert = signer_.sign("store.steampowered.com", now);

  EXPECT_EQ(X509_get_version(cert.get()), X509_VERSION_3);
  X509_NAME *subject = X509_get_subject_name(cert.get());
  EXPECT_EQ(X509_NAME_entry_count(subject), 1);
  EXPECT_EQ(name_entry(subject, NID_commonName), "store.steampowered.com");
  EXPECT_EQ(X509_NAME_cmp(X509_get_issuer_name(cert.get()),
                          X509_get_subject_name(signer_.ca_certificate())),
            0);
  const AltName alt = only_alt_name(cert.get());
  EXPECT_EQ(alt.type, GEN_DNS);
  EXPECT_EQ(alt.dns, "store.steampowered.com");
  EXPECT_FALSE(alt.critical);

  const ASN1_INTEGER *serial = X509_get0_serialNumber(cert.get());
  EXPECT_EQ(ASN1_STRING_type(serial), V_ASN1_INTEGER) << "a positive serial";
  EXPECT_LE(ASN1_STRING_length(serial), 16);
  EXPECT_GE(ASN1_STRING_length(serial), 8) << "16 random bytes rarely have 8 leading zeros";

  int days = 0, seconds = 0;
  ASSERT_EQ(ASN1_TIME_diff(&days, &seconds, X509_get0_notBefore(cert.get()),
                           X509_get0_notAfter(cert.get())),
            1);
  EXPECT_EQ(days, 365);
  EXPECT_EQ(seconds, 0);
  EXPECT_EQ(ASN1_TIME_cmp_time_t(X509_get0_notBefore(cert.get()), now - 60), 0);

  // Signed by the CA with SHA-256, over the CA's own public key.
  EVP_PKEY *ca_key = X509_get0_pubkey(signer_.ca_certificate());
  EXPECT_EQ(X509_verify(cert.get(), ca_key), 1);
  EXPECT_EQ(EVP_PKEY_eq(X509_get0_pubkey(cert.get()), ca_key), 1);
  EXPECT_EQ(X509_get_signature_nid(cert.get()), NID_sha256WithRSAEncryption);
}

TEST_F(HostCertificateSignerTest, IpAddressHostsGetAnIpAddressName) {
  const auto cert = signer_.sign("127.0.0.1", std::time(nullptr));
  EXPECT_EQ(only_alt_name(cert.get()).type, GEN_IPADD);
  EXPECT_EQ(X509_check_ip_asc(cert.get(), "127.0.0.1", 0), 1);
}

// Host names that cannot be a commonName (more than 64 characters, up to
// the 253 of DNS and beyond) get a certificate all the same: no subject
// name, the host as a critical alternative name.
TEST_F(HostCertificateSignerTest, LongHostNamesGetACertificateWithoutACommonName) {
  std::string dns_name;
  while (dns_name.size() < 90) dns_name += "label-of-sixteen.";
  dns_name += "test";  // 94 characters, a valid DNS name
  for (const std::string &host :
       {std::string(64, 'a') + ".test", dns_name, std::string(300, 'b') + ".test"}) {
    SCOPED_TRACE(host.size());
    const auto cert = signer_.sign(host, std::time(nullptr));
    const bool fits = host.size() <= HostCertificateSigner::kMaxCommonName;
    EXPECT_EQ(X509_NAME_entry_count(X509_get_subject_name(cert.get())), fits ? 1 : 0);
    const AltName alt = only_alt_name(cert.get());
    EXPECT_EQ(alt.dns, host);
    EXPECT_EQ(alt.critical, !fits);
    EXPECT_EQ(X509_check_host(cert.get(), host.data(), host.size(), 0, nullptr), 1);
  }
}

TEST_F(HostCertificateSignerTest, UnusableFilesAreRejectedWithOpensslReasons) {
  try {
    HostCertificateSigner broken(*cert_pem_, *cert_pem_);  // a certificate where the key belongs
    FAIL() << "a certificate is not a key";
  } catch (const CertificateError &error) {
    EXPECT_NE(std::string(error.what()).find("the CA key is not a PEM private key: error:"),
              std::string::npos)
        << error.what();
  }
  EXPECT_THROW(HostCertificateSigner("garbage", *key_pem_), CertificateError);
}

}  // namespace
}  // namespace vesk::certificate
