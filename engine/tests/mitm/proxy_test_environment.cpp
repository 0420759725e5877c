#include "proxy_test_environment.h"

#include <stdlib.h>
#include <unistd.h>

#include <stdexcept>

#include "certificate/certificate_manager.h"
#include "test_certificates.h"

namespace vesk::mitm::testing {
namespace {

namespace fs = std::filesystem;

// Removes the directory when the test program ends.
struct FilesOwner {
  ProxyTestFiles files;
  ~FilesOwner() {
    std::error_code ignored;
    fs::remove_all(files.directory, ignored);
  }
};

FilesOwner make_files() {
  FilesOwner owner;
  std::string pattern = (fs::temp_directory_path() / "vesk-mitm-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  auto &files = owner.files;
  files.directory = pattern;
  files.proxy_ca_certificate = (files.directory / "root_crt.crt").string();
  files.proxy_ca_key = (files.directory / "root.key").string();
  const auto made = certificate::VESKCertificateManager().generate_ca_file(
      files.proxy_ca_certificate, files.proxy_ca_key);
  if (!made.ok()) throw std::runtime_error("CA not made: " + made.error());
  const fs::path origin_dir = files.directory / "origin";
  fs::create_directories(origin_dir);
  const auto origin = vesk::test::make_test_certificates(origin_dir);
  files.origin_ca_certificate = origin.root_cert.string();
  files.origin_certificate = origin.leaf_cert.string();
  files.origin_key = origin.leaf_key.string();
  ::setenv("SSL_CERT_FILE", origin.root_cert.c_str(), 1);
  return owner;
}

}  // namespace

const ProxyTestFiles &proxy_test_files() {
  static const FilesOwner owner = make_files();
  return owner.files;
}

}  // namespace vesk::mitm::testing
