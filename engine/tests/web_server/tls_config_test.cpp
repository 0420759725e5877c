#include "web_server/tls_config.h"

#include <gtest/gtest.h>
#include <openssl/ssl.h>

#include <boost/asio/ssl/context.hpp>
#include <fstream>
#include <iterator>

#include "support/test_certificates.h"
#include "temp_dir.h"

namespace vesk::web_server {
namespace {

std::string read_text(const std::filesystem::path &path) {
  std::ifstream file(path);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(LoadTlsConfigTest, ServesEveryCertificateOfTheFileAsTheChainLeafFirst) {
  test::TempDir directory;
  const auto certificates = test::make_test_certificates(directory.path());
  const auto chain_file = directory.write(
      "chain.pem", read_text(certificates.leaf_cert) + read_text(certificates.root_cert));
  const auto config = load_tls_config(chain_file, certificates.leaf_key.string());
  ASSERT_TRUE(config.context) << config.error;

  SSL_CTX *context = config.context->native_handle();
  X509 *leaf = SSL_CTX_get0_certificate(context);
  ASSERT_NE(leaf, nullptr);
  STACK_OF(X509) *extra = nullptr;
  ASSERT_EQ(SSL_CTX_get0_chain_certs(context, &extra), 1);
  ASSERT_EQ(sk_X509_num(extra), 1);
  // The leaf is issued by the certificate that follows it.
  EXPECT_EQ(
      X509_NAME_cmp(X509_get_issuer_name(leaf), X509_get_subject_name(sk_X509_value(extra, 0))), 0);
  EXPECT_NE(
      X509_NAME_cmp(X509_get_subject_name(leaf), X509_get_subject_name(sk_X509_value(extra, 0))),
      0);
}

TEST(LoadTlsConfigTest, AFileWithoutCertificatesIsRejected) {
  test::TempDir directory;
  const auto certificates = test::make_test_certificates(directory.path());
  const auto empty = directory.write("empty.pem", "no pem here\n");
  const auto config = load_tls_config(empty, certificates.leaf_key.string());
  EXPECT_FALSE(config.context);
  EXPECT_TRUE(config.error.starts_with("Error: ")) << config.error;
}

}  // namespace
}  // namespace vesk::web_server
