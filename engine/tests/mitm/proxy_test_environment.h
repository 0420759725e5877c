#pragma once

#include <filesystem>
#include <string>

namespace vesk::mitm::testing {

// Files shared by the proxy tests of one process, made once in a temporary
// directory: the proxy's root CA (made by the engine, as in production) and
// a separate test CA with a certificate for localhost and 127.0.0.1 that the
// local TLS origins use. SSL_CERT_FILE points at that test CA, so the
// proxy's origin client trusts those origins and nothing else.
struct ProxyTestFiles {
  std::filesystem::path directory;
  std::string proxy_ca_certificate;
  std::string proxy_ca_key;
  std::string origin_ca_certificate;  // the test CA (what SSL_CERT_FILE names)
  std::string origin_certificate;
  std::string origin_key;
};

const ProxyTestFiles &proxy_test_files();

}  // namespace vesk::mitm::testing
