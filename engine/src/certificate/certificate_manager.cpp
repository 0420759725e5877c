#include "certificate/certificate_manager.h"

#include <algorithm>
#include <utility>

#include "certificate/cert_generator.h"
#include "certificate/certificate_error.h"
#include "certificate/pem_file.h"
#include "certificate/signing_ca.h"

namespace vesk::certificate {
namespace {

constexpr std::time_t kValiditySeconds = 300 * 24 * 60 * 60;

struct Validity {
  std::time_t not_before;
  std::time_t not_after;
};

// 00:00:00 UTC of the calendar date that `now` has in the local time zone,
// and 300 days after it.
Validity validity_from_local_today(std::time_t now) {
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) {
    throw CertificateError("cannot convert the current time to a local date");
  }
  std::tm midnight{};
  midnight.tm_year = local.tm_year;
  midnight.tm_mon = local.tm_mon;
  midnight.tm_mday = local.tm_mday;
  const std::time_t today = timegm(&midnight);
  return {today, today + kValiditySeconds};
}

core::OpResult write_pair(const GeneratedCertificate &generated,
                          const std::string &certificate_path, const std::string &key_path) {
  core::OpResult written =
      write_pem_file(certificate_path, generated.certificate_pem, FileAccess::kDefault);
  if (!written.ok()) {
    return written;
  }
  return write_pem_file(key_path, generated.private_key_pem, FileAccess::kOwnerOnly);
}

}  // namespace

VESKCertificateManager::VESKCertificateManager()
    : VESKCertificateManager([] { return std::time(nullptr); }) {}

VESKCertificateManager::VESKCertificateManager(Clock clock) : clock_(std::move(clock)) {}

core::OpResult VESKCertificateManager::generate_ca_file(const std::string &ca_path,
                                                        const std::string &ca_key_path) const {
  const Validity validity = validity_from_local_today(clock_());
  const GeneratedCertificate generated = CertGenerator{}.generate_certificate(
      validity.not_after, validity.not_before, /*is_ca=*/true, {}, nullptr);
  return write_pair(generated, ca_path, ca_key_path);
}

core::OpResult VESKCertificateManager::generate_server_file(const std::string &path,
                                                            const std::string &cert_key,
                                                            const std::vector<std::string> &dns,
                                                            const std::string &ca_path,
                                                            const std::string &ca_key_path) const {
  const std::string ca_pem = read_pem_file(ca_path, "CA certificate");
  const std::string ca_key_pem = read_pem_file(ca_key_path, "CA key");
  const SigningCa ca = SigningCa::from_pem(ca_pem, ca_path, ca_key_pem, ca_key_path);

  const Validity today = validity_from_local_today(clock_());
  const Validity validity{std::max(today.not_before, ca.not_before()),
                          std::min(today.not_after, ca.not_after())};
  const GeneratedCertificate generated = CertGenerator{}.generate_certificate(
      validity.not_after, validity.not_before, /*is_ca=*/false, dns, &ca);
  return write_pair(generated, path, cert_key);
}

}  // namespace vesk::certificate
