// The four PEM files: layout, permissions and replacement of existing files.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/stat.h>

#include <memory>
#include <ostream>

#include "certificate/certificate_manager.h"
#include "certificate_test_support.h"

namespace vesk::certificate {
namespace {

enum class Role { kCaCertificate, kCaKey, kServerCertificate, kServerKey };

struct FileCase {
  const char *name;
  Role role;
  const char *label;
  mode_t mode;  // with umask 022
};

void PrintTo(const FileCase &test_case, std::ostream *out) {
  *out << test_case.name;
}

const FileCase kFileCases[] = {
    {"CaCertificate", Role::kCaCertificate, "CERTIFICATE", 0644},
    {"CaKey", Role::kCaKey, "PRIVATE KEY", 0600},
    {"ServerCertificate", Role::kServerCertificate, "CERTIFICATE", 0644},
    {"ServerKey", Role::kServerKey, "PRIVATE KEY", 0600},
};

mode_t permissions(const std::string &path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

std::vector<std::string> split_crlf_lines(const std::string &text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  EXPECT_EQ(start, text.size()) << "text after the last CR LF";
  return lines;
}

std::vector<unsigned char> decode_base64(const std::string &text) {
  std::vector<unsigned char> bytes(text.size());
  const int length =
      EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char *>(text.data()),
                      static_cast<int>(text.size()));
  EXPECT_GT(length, 0);
  const std::size_t padding = text.ends_with("==") ? 2 : text.ends_with("=") ? 1 : 0;
  bytes.resize(static_cast<std::size_t>(length) - padding);
  return bytes;
}

// DER of the object the file holds, re-encoded by OpenSSL.
std::vector<unsigned char> reencoded_der(Role role, const std::string &path) {
  unsigned char *der = nullptr;
  int length = 0;
  if (role == Role::kCaCertificate || role == Role::kServerCertificate) {
    length = i2d_X509(testing::load_certificate(path).get(), &der);
  } else {
    const Pkcs8InfoPtr info(EVP_PKEY2PKCS8(testing::load_private_key(path).get()));
    length = i2d_PKCS8_PRIV_KEY_INFO(info.get(), &der);
  }
  std::vector<unsigned char> bytes(der, der + std::max(length, 0));
  OPENSSL_free(der);
  return bytes;
}

class CertificateFilesTest : public ::testing::TestWithParam<FileCase> {
 protected:
  void SetUp() override { previous_umask_ = ::umask(022); }
  void TearDown() override { ::umask(previous_umask_); }

  std::string path_of(Role role) const {
    static const char *const kNames[] = {"root_crt.crt", "root_key.key", "server_crt.crt",
                                         "server_key.key"};
    return dir_.file(kNames[static_cast<int>(role)]);
  }

  void generate_all() const {
    const VESKCertificateManager manager;
    ASSERT_TRUE(
        manager.generate_ca_file(path_of(Role::kCaCertificate), path_of(Role::kCaKey)).ok());
    ASSERT_TRUE(manager
                    .generate_server_file(path_of(Role::kServerCertificate),
                                          path_of(Role::kServerKey), {"steamcommunity.com"},
                                          path_of(Role::kCaCertificate), path_of(Role::kCaKey))
                    .ok());
  }

  testing::TempDir dir_;
  mode_t previous_umask_ = 0;
};

TEST_P(CertificateFilesTest, IsOnePemBlockWithCrLfLinesWrappedAt64) {
  ASSERT_NO_FATAL_FAILURE(generate_all());
  const std::string path = path_of(GetParam().role);
  const std::string text = testing::read_file(path);
  const std::vector<std::string> lines = split_crlf_lines(text);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines.front(), std::string("-----BEGIN ") + GetParam().label + "-----");
  EXPECT_EQ(lines.back(), std::string("-----END ") + GetParam().label + "-----");

  std::string body;
  for (std::size_t index = 1; index + 1 < lines.size(); ++index) {
    const std::string &line = lines[index];
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "line " << index;
    if (index + 2 < lines.size()) {
      EXPECT_EQ(line.size(), 64u) << "line " << index;
    } else {
      EXPECT_TRUE(!line.empty() && line.size() <= 64) << "last line: " << line.size();
    }
    body += line;
  }
  EXPECT_EQ(decode_base64(body), reencoded_der(GetParam().role, path));
}

TEST_P(CertificateFilesTest, KeysAreOwnerOnlyAndCertificatesKeepDefaults) {
  ASSERT_NO_FATAL_FAILURE(generate_all());
  EXPECT_EQ(permissions(path_of(GetParam().role)), GetParam().mode);
}

TEST_P(CertificateFilesTest, ExistingFileIsReplacedWholeAndKeysNarrowed) {
  const std::string path = path_of(GetParam().role);
  testing::write_file(path, std::string(20000, 'x'));
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);

  ASSERT_NO_FATAL_FAILURE(generate_all());

  const std::string text = testing::read_file(path);
  EXPECT_TRUE(text.starts_with("-----BEGIN ")) << text.substr(0, 16);
  EXPECT_TRUE(text.ends_with("-----\r\n")) << "old content left after the new block";
  EXPECT_EQ(permissions(path), GetParam().mode);
}

INSTANTIATE_TEST_SUITE_P(Files, CertificateFilesTest, ::testing::ValuesIn(kFileCases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vesk::certificate
