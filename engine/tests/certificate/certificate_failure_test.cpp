// Failures: unusable CA files throw and write nothing; write failures are
// returned as the OS error and leave the later files alone.
#include <gtest/gtest.h>
#include <openssl/pem.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>

#include "certificate/certificate_error.h"
#include "certificate/certificate_manager.h"
#include "certificate_test_support.h"

namespace vesk::certificate {
namespace {

// A valid CA and a second, unrelated one, made once for the suite.
class CertificateFailureTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = std::make_unique<testing::TempDir>();
    ca_ = {dir_->file("ca.crt"), dir_->file("ca.key")};
    other_ca_ = {dir_->file("other.crt"), dir_->file("other.key")};
    ASSERT_TRUE(VESKCertificateManager().generate_ca_file(ca_.certificate, ca_.key).ok());
    ASSERT_TRUE(
        VESKCertificateManager().generate_ca_file(other_ca_.certificate, other_ca_.key).ok());
  }
  static void TearDownTestSuite() { dir_.reset(); }

  static inline std::unique_ptr<testing::TempDir> dir_;
  static inline testing::PemPair ca_;
  static inline testing::PemPair other_ca_;
};

// Writes the CA files for one case into `dir` and returns their paths.
using BrokenCaSetup = std::function<testing::PemPair(
    const testing::TempDir &dir, const testing::PemPair &ca, const testing::PemPair &other_ca)>;

struct BrokenCaCase {
  const char *name;
  BrokenCaSetup setup;
  // Texts the error must contain; "@cert" and "@key" stand for the CA paths.
  std::vector<std::string> message_parts;
};

void PrintTo(const BrokenCaCase &test_case, std::ostream *out) {
  *out << test_case.name;
}

std::string pkcs1_key_pem(const std::string &pkcs8_path) {
  const EvpPkeyPtr key = testing::load_private_key(pkcs8_path);
  const BioPtr bio(BIO_new(BIO_s_mem()));
  PEM_write_bio_PrivateKey_traditional(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
  char *data = nullptr;
  const long length = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(length));
}

const BrokenCaCase kBrokenCaCases[] = {
    {"MissingCaKey",
     [](const auto &dir, const auto &ca, const auto &) {
       return testing::PemPair{ca.certificate, dir.file("absent.key")};
     },
     {"CA key", "@key", "No such file or directory (os error 2)"}},
    {"MissingCaCertificate",
     [](const auto &dir, const auto &ca, const auto &) {
       return testing::PemPair{dir.file("absent.crt"), ca.key};
     },
     {"CA certificate", "@cert", "No such file or directory (os error 2)"}},
    {"CaCertificateIsADirectory",
     [](const auto &dir, const auto &ca, const auto &) {
       std::filesystem::create_directory(dir.file("folder.crt"));
       return testing::PemPair{dir.file("folder.crt"), ca.key};
     },
     {"@cert", "Is a directory (os error 21)"}},
    {"CaCertificateIsNotPem",
     [](const auto &dir, const auto &ca, const auto &) {
       testing::write_file(dir.file("text.crt"), "not a certificate\r\n");
       return testing::PemPair{dir.file("text.crt"), ca.key};
     },
     {"@cert", "PEM X.509 certificate"}},
    {"CaCertificateIsNotX509",
     [](const auto &dir, const auto &ca, const auto &) {
       testing::write_file(
           dir.file("junk.crt"),
           "-----BEGIN CERTIFICATE-----\r\nAAECAwQF\r\n-----END CERTIFICATE-----\r\n");
       return testing::PemPair{dir.file("junk.crt"), ca.key};
     },
     {"@cert", "PEM X.509 certificate"}},
    {"CaKeyIsPkcs1",
     [](const auto &dir, const auto &ca, const auto &) {
       testing::write_file(dir.file("pkcs1.key"), pkcs1_key_pem(ca.key));
       return testing::PemPair{ca.certificate, dir.file("pkcs1.key")};
     },
     {"@key", "\"RSA PRIVATE KEY\"", "PKCS #8"}},
    {"CaKeyIsACertificate",
     [](const auto &, const auto &ca, const auto &) {
       return testing::PemPair{ca.certificate, ca.certificate};
     },
     {"@key", "\"CERTIFICATE\""}},
    {"CaKeyBelongsToAnotherCa",
     [](const auto &, const auto &ca, const auto &other_ca) {
       return testing::PemPair{ca.certificate, other_ca.key};
     },
     {"@key", "does not belong to the CA certificate in", "@cert"}},
};

class BrokenCaTest : public CertificateFailureTest,
                     public ::testing::WithParamInterface<BrokenCaCase> {};

TEST_P(BrokenCaTest, ThrowsAndWritesNothing) {
  const testing::TempDir dir;
  const testing::PemPair broken = GetParam().setup(dir, ca_, other_ca_);
  const testing::PemPair server{dir.file("server.crt"), dir.file("server.key")};

  try {
    const core::OpResult result = VESKCertificateManager().generate_server_file(
        server.certificate, server.key, {"steamcommunity.com"}, broken.certificate, broken.key);
    FAIL() << "no exception; result ok=" << result.ok();
  } catch (const CertificateError &error) {
    const std::string message = error.what();
    for (std::string part : GetParam().message_parts) {
      part = part == "@cert" ? broken.certificate : part == "@key" ? broken.key : part;
      EXPECT_NE(message.find(part), std::string::npos) << "'" << part << "' not in: " << message;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(server.certificate));
  EXPECT_FALSE(std::filesystem::exists(server.key));
}

INSTANTIATE_TEST_SUITE_P(Cases, BrokenCaTest, ::testing::ValuesIn(kBrokenCaCases),
                         [](const auto &info) { return std::string(info.param.name); });

enum class Operation { kCa, kServer };
enum class BrokenTarget { kCertificateDirectoryMissing, kKeyDirectoryMissing, kKeyIsADirectory };

struct WriteFailureCase {
  const char *name;
  Operation operation;
  BrokenTarget target;
  const char *error;
};

void PrintTo(const WriteFailureCase &test_case, std::ostream *out) {
  *out << test_case.name;
}

const WriteFailureCase kWriteFailureCases[] = {
    {"CaCertificateDirectoryMissing", Operation::kCa, BrokenTarget::kCertificateDirectoryMissing,
     "No such file or directory (os error 2)"},
    {"CaKeyDirectoryMissing", Operation::kCa, BrokenTarget::kKeyDirectoryMissing,
     "No such file or directory (os error 2)"},
    {"ServerCertificateDirectoryMissing", Operation::kServer,
     BrokenTarget::kCertificateDirectoryMissing, "No such file or directory (os error 2)"},
    {"ServerKeyIsADirectory", Operation::kServer, BrokenTarget::kKeyIsADirectory,
     "Is a directory (os error 21)"},
};

class WriteFailureTest : public CertificateFailureTest,
                         public ::testing::WithParamInterface<WriteFailureCase> {};

TEST_P(WriteFailureTest, ReturnsTheOsErrorAndStopsAtTheFailedFile) {
  const WriteFailureCase &test_case = GetParam();
  const testing::TempDir dir;
  const std::string kOldKey = "old key\r\n";
  std::string certificate = dir.file("target.crt");
  std::string key = dir.file("target.key");
  switch (test_case.target) {
    case BrokenTarget::kCertificateDirectoryMissing:
      certificate = dir.file("missing/target.crt");
      testing::write_file(key, kOldKey);
      break;
    case BrokenTarget::kKeyDirectoryMissing:
      key = dir.file("missing/target.key");
      break;
    case BrokenTarget::kKeyIsADirectory:
      std::filesystem::create_directory(key);
      break;
  }

  const VESKCertificateManager manager;
  const core::OpResult result =
      test_case.operation == Operation::kCa
          ? manager.generate_ca_file(certificate, key)
          : manager.generate_server_file(certificate, key, {"steamcommunity.com"}, ca_.certificate,
                                         ca_.key);

  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), test_case.error);
  EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
  if (test_case.target == BrokenTarget::kCertificateDirectoryMissing) {
    EXPECT_EQ(testing::read_file(key), kOldKey) << "the key file was touched";
  } else {
    EXPECT_NO_THROW(testing::load_certificate(certificate)) << "certificate not written first";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, WriteFailureTest, ::testing::ValuesIn(kWriteFailureCases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vesk::certificate
