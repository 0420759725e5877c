// The certificate profile of the root CA and the server certificate, read back
// with OpenSSL from the files the manager writes.
#include <gtest/gtest.h>
#include <openssl/core_names.h>
#include <openssl/x509v3.h>

#include <memory>

#include "certificate/certificate_manager.h"
#include "certificate_test_support.h"

namespace vesk::certificate {
namespace {

using testing::alternative_names;
using testing::extension_list;
using testing::load_certificate;
using testing::sha256;
using testing::subject_public_key_bytes;
using testing::to_bytes;

const std::time_t kNow = testing::utc_time(2026, 3, 10, 12, 0);
const std::vector<std::string> kDnsNames = {"steamcommunity.com", "*.steampowered.com", "127.0.0.1",
                                            "steamcommunity.com", "Store.STEAMPOWERED.com"};

std::vector<unsigned char> key_digest_prefix(X509 *certificate, std::size_t length) {
  std::vector<unsigned char> digest = sha256(subject_public_key_bytes(certificate));
  digest.resize(length);
  return digest;
}

// One CA and one server certificate for kDnsNames, made once for the suite.
class CertificateProfileTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = std::make_unique<testing::TempDir>();
    ca_ = {dir_->file("root_crt.crt"), dir_->file("root_key.key")};
    server_ = {dir_->file("server_crt.crt"), dir_->file("server_key.key")};
    const testing::ScopedTimeZone utc("UTC");
    const VESKCertificateManager manager = fixed_clock_manager();
    ASSERT_TRUE(manager.generate_ca_file(ca_.certificate, ca_.key).ok());
    ASSERT_TRUE(manager
                    .generate_server_file(server_.certificate, server_.key, kDnsNames,
                                          ca_.certificate, ca_.key)
                    .ok());
  }
  static void TearDownTestSuite() { dir_.reset(); }

  static VESKCertificateManager fixed_clock_manager() {
    return VESKCertificateManager([] { return kNow; });
  }

  void SetUp() override {
    ca_certificate_ = load_certificate(ca_.certificate);
    server_certificate_ = load_certificate(server_.certificate);
  }

  struct Kind {
    const char *name;
    X509 *certificate;
    std::string key_path;
  };
  std::vector<Kind> both_kinds() const {
    return {{"CA", ca_certificate_.get(), ca_.key},
            {"server", server_certificate_.get(), server_.key}};
  }

  static inline std::unique_ptr<testing::TempDir> dir_;
  static inline testing::PemPair ca_;
  static inline testing::PemPair server_;
  X509Ptr ca_certificate_;
  X509Ptr server_certificate_;
};

TEST_F(CertificateProfileTest, SubjectIsFourUtf8AttributesInOrder) {
  const std::vector<std::pair<X509 *, std::string>> cases = {
      {ca_certificate_.get(), "VESK Booster Certificate"},
      {server_certificate_.get(), "VESK Booster Certificate Server"}};
  for (const auto &[certificate, common_name] : cases) {
    SCOPED_TRACE(common_name);
    const X509_NAME *subject = X509_get_subject_name(certificate);
    const std::vector<std::pair<int, std::string>> expected = {
        {NID_countryName, "CN"},
        {NID_organizationName, "VESK Booster"},
        {NID_organizationalUnitName, "VESK Booster"},
        {NID_commonName, common_name}};
    ASSERT_EQ(X509_NAME_entry_count(subject), static_cast<int>(expected.size()));
    for (int index = 0; index < X509_NAME_entry_count(subject); ++index) {
      const X509_NAME_ENTRY *entry = X509_NAME_get_entry(subject, index);
      const ASN1_STRING *value = X509_NAME_ENTRY_get_data(entry);
      const std::vector<unsigned char> bytes = to_bytes(value);
      EXPECT_EQ(OBJ_obj2nid(X509_NAME_ENTRY_get_object(entry)), expected[index].first);
      EXPECT_EQ(ASN1_STRING_type(value), V_ASN1_UTF8STRING) << "attribute " << index;
      EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected[index].second);
    }
  }
}

TEST_F(CertificateProfileTest, CaIsSelfIssuedAndIssuesTheServerCertificate) {
  const X509_NAME *ca_subject = X509_get_subject_name(ca_certificate_.get());
  EXPECT_EQ(X509_NAME_cmp(X509_get_issuer_name(ca_certificate_.get()), ca_subject), 0);
  EXPECT_EQ(X509_NAME_cmp(X509_get_issuer_name(server_certificate_.get()), ca_subject), 0);
}

TEST_F(CertificateProfileTest, IsVersion3SignedWithSha256Rsa) {
  for (const Kind &kind : both_kinds()) {
    SCOPED_TRACE(kind.name);
    EXPECT_EQ(X509_get_version(kind.certificate), X509_VERSION_3);
    EXPECT_EQ(X509_get_signature_nid(kind.certificate), NID_sha256WithRSAEncryption);
  }
}

TEST_F(CertificateProfileTest, SerialIsLittleEndianPrefixOfPublicKeyDigest) {
  for (const Kind &kind : both_kinds()) {
    SCOPED_TRACE(kind.name);
    const std::vector<unsigned char> prefix = key_digest_prefix(kind.certificate, 8);
    std::uint64_t expected = 0;
    for (int index = 7; index >= 0; --index) {
      expected = (expected << 8) | prefix[index];
    }
    const ASN1_INTEGER *serial = X509_get0_serialNumber(kind.certificate);
    std::uint64_t actual = 0;
    ASSERT_EQ(ASN1_INTEGER_get_uint64(&actual, serial), 1) << "serial is negative or too long";
    EXPECT_EQ(actual, expected);
  }
}

TEST_F(CertificateProfileTest, KeyIdentifiersAreTheCaKeyDigestPrefix) {
  const std::vector<unsigned char> ca_key_id = key_digest_prefix(ca_certificate_.get(), 20);
  EXPECT_EQ(to_bytes(X509_get0_subject_key_id(ca_certificate_.get())), ca_key_id);
  EXPECT_EQ(to_bytes(X509_get0_authority_key_id(server_certificate_.get())), ca_key_id);
  EXPECT_EQ(X509_get0_authority_issuer(server_certificate_.get()), nullptr);
  EXPECT_EQ(X509_get0_authority_serial(server_certificate_.get()), nullptr);
}

TEST_F(CertificateProfileTest, ExtensionsComeInProfileOrderWithCriticality) {
  using List = std::vector<std::pair<std::string, bool>>;
  EXPECT_EQ(extension_list(ca_certificate_.get()), (List{{"subjectAltName", false},
                                                         {"keyUsage", true},
                                                         {"extendedKeyUsage", false},
                                                         {"subjectKeyIdentifier", false},
                                                         {"basicConstraints", true}}));
  EXPECT_EQ(extension_list(server_certificate_.get()), (List{{"authorityKeyIdentifier", false},
                                                             {"subjectAltName", false},
                                                             {"extendedKeyUsage", false}}));
}

TEST_F(CertificateProfileTest, CaKeyUsageAndBasicConstraints) {
  const int usage_index = X509_get_ext_by_NID(ca_certificate_.get(), NID_key_usage, -1);
  const ASN1_OCTET_STRING *usage =
      X509_EXTENSION_get_data(X509_get_ext(ca_certificate_.get(), usage_index));
  // BIT STRING, 1 unused bit: digitalSignature (bit 0), keyCertSign (5), cRLSign (6).
  EXPECT_EQ(to_bytes(usage), (std::vector<unsigned char>{0x03, 0x02, 0x01, 0x86}));

  // SEQUENCE { BOOLEAN TRUE, INTEGER 1 }: DER allows only 0xFF for TRUE, and
  // Chromium refuses a root that writes anything else.
  const int constraints_index = X509_get_ext_by_NID(ca_certificate_.get(), NID_basic_constraints, -1);
  ASSERT_GE(constraints_index, 0);
  const ASN1_OCTET_STRING *constraints =
      X509_EXTENSION_get_data(X509_get_ext(ca_certificate_.get(), constraints_index));
  EXPECT_EQ(to_bytes(constraints),
            (std::vector<unsigned char>{0x30, 0x06, 0x01, 0x01, 0xFF, 0x02, 0x01, 0x01}));
}

TEST_F(CertificateProfileTest, ExtendedKeyUsageIsServerThenClientAuth) {
  for (const Kind &kind : both_kinds()) {
    SCOPED_TRACE(kind.name);
    const std::unique_ptr<EXTENDED_KEY_USAGE, decltype(&EXTENDED_KEY_USAGE_free)> usage(
        static_cast<EXTENDED_KEY_USAGE *>(
            X509_get_ext_d2i(kind.certificate, NID_ext_key_usage, nullptr, nullptr)),
        EXTENDED_KEY_USAGE_free);
    ASSERT_NE(usage, nullptr);
    ASSERT_EQ(sk_ASN1_OBJECT_num(usage.get()), 2);
    EXPECT_EQ(OBJ_obj2nid(sk_ASN1_OBJECT_value(usage.get(), 0)), NID_server_auth);
    EXPECT_EQ(OBJ_obj2nid(sk_ASN1_OBJECT_value(usage.get(), 1)), NID_client_auth);
  }
}

TEST_F(CertificateProfileTest, AltNamesAreDnsNamesCopiedVerbatimInOrder) {
  using Names = std::vector<std::pair<int, std::string>>;
  EXPECT_EQ(alternative_names(ca_certificate_.get()),
            (Names{{GEN_DNS, "VESK Booster Certificate"}}));
  // Wildcards, IP-looking text, duplicates and upper case all stay dNSNames.
  Names expected{{GEN_DNS, "VESK Booster Certificate"}};
  for (const std::string &name : kDnsNames) {
    expected.emplace_back(GEN_DNS, name);
  }
  EXPECT_EQ(alternative_names(server_certificate_.get()), expected);
}

TEST_F(CertificateProfileTest, KeysAreRsa2048WithTwoPrimesAndExponent65537) {
  for (const Kind &kind : both_kinds()) {
    SCOPED_TRACE(kind.name);
    const EvpPkeyPtr key = testing::load_private_key(kind.key_path);
    EXPECT_EQ(EVP_PKEY_get_base_id(key.get()), EVP_PKEY_RSA);
    EXPECT_EQ(EVP_PKEY_get_bits(key.get()), 2048);
    BIGNUM *exponent = nullptr;
    ASSERT_EQ(EVP_PKEY_get_bn_param(key.get(), OSSL_PKEY_PARAM_RSA_E, &exponent), 1);
    EXPECT_EQ(BN_get_word(exponent), 65537u);
    BN_free(exponent);
    BIGNUM *third_prime = nullptr;
    EXPECT_EQ(EVP_PKEY_get_bn_param(key.get(), OSSL_PKEY_PARAM_RSA_FACTOR3, &third_prime), 0);
    BN_free(third_prime);
    EXPECT_EQ(X509_check_private_key(kind.certificate, key.get()), 1);
  }
}

TEST_F(CertificateProfileTest, ServerCertificateVerifiesAgainstTheCa) {
  const std::time_t during_validity = kNow + testing::days(1);
  EXPECT_EQ(testing::verify_chain(ca_certificate_.get(), ca_certificate_.get(), during_validity),
            "");
  for (const char *host : {"steamcommunity.com", "store.steampowered.com"}) {
    SCOPED_TRACE(host);
    EXPECT_EQ(testing::verify_chain(ca_certificate_.get(), server_certificate_.get(),
                                    during_validity, host),
              "");
  }
}

TEST_F(CertificateProfileTest, EmptyDnsListLeavesOnlyTheFixedName) {
  const testing::PemPair server{dir_->file("bare_crt.crt"), dir_->file("bare_key.key")};
  ASSERT_TRUE(
      fixed_clock_manager()
          .generate_server_file(server.certificate, server.key, {}, ca_.certificate, ca_.key)
          .ok());
  EXPECT_EQ(alternative_names(load_certificate(server.certificate).get()),
            (std::vector<std::pair<int, std::string>>{{GEN_DNS, "VESK Booster Certificate"}}));
}

TEST_F(CertificateProfileTest, EveryCaIsNewAndEndsTheOldChain) {
  const testing::PemPair second{dir_->file("second_crt.crt"), dir_->file("second_key.key")};
  ASSERT_TRUE(fixed_clock_manager().generate_ca_file(second.certificate, second.key).ok());
  const X509Ptr second_ca = load_certificate(second.certificate);

  EXPECT_NE(subject_public_key_bytes(second_ca.get()),
            subject_public_key_bytes(ca_certificate_.get()));
  EXPECT_NE(ASN1_INTEGER_cmp(X509_get0_serialNumber(second_ca.get()),
                             X509_get0_serialNumber(ca_certificate_.get())),
            0);
  EXPECT_NE(to_bytes(X509_get0_subject_key_id(second_ca.get())),
            to_bytes(X509_get0_subject_key_id(ca_certificate_.get())));
  EXPECT_NE(
      testing::verify_chain(second_ca.get(), server_certificate_.get(), kNow + testing::days(1)),
      "");
}

}  // namespace
}  // namespace vesk::certificate
