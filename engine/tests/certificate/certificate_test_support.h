#pragma once

#include <openssl/x509.h>

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "certificate/openssl_handles.h"
#include "temp_dir.h"

namespace vesk::certificate::testing {

using vesk::test::TempDir;

// Sets TZ for the lifetime of the object and restores the previous value.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char *zone);
  ~ScopedTimeZone();
  ScopedTimeZone(const ScopedTimeZone &) = delete;
  ScopedTimeZone &operator=(const ScopedTimeZone &) = delete;

 private:
  std::optional<std::string> previous_;
};

// Paths of one certificate and its key.
struct PemPair {
  std::string certificate;
  std::string key;
};

std::time_t utc_time(int year, int month, int day, int hour = 0, int minute = 0);
std::time_t to_time(const ASN1_TIME *time);
constexpr std::time_t days(int count) {
  return std::time_t{count} * 24 * 60 * 60;
}

std::string read_file(const std::string &path);
void write_file(const std::string &path, std::string_view content);

// Parse a certificate or PKCS #8 key file; throw std::runtime_error on failure.
X509Ptr load_certificate(const std::string &path);
EvpPkeyPtr load_private_key(const std::string &path);

// The bytes of the subjectPublicKey BIT STRING (for RSA the PKCS #1 RSAPublicKey).
std::vector<unsigned char> subject_public_key_bytes(X509 *certificate);
std::vector<unsigned char> sha256(const std::vector<unsigned char> &bytes);
std::vector<unsigned char> to_bytes(const ASN1_STRING *string);

// (short name, critical) of every extension, in certificate order.
std::vector<std::pair<std::string, bool>> extension_list(X509 *certificate);

// The subject alternative names as (GENERAL_NAME type, text).
std::vector<std::pair<int, std::string>> alternative_names(X509 *certificate);

// Chain verification as `openssl verify -CAfile ca -purpose sslserver` does
// it, at `when`; returns the verification error text, empty when it passed.
std::string verify_chain(X509 *ca, X509 *leaf, std::time_t when, const char *host = nullptr);

}  // namespace vesk::certificate::testing
