// Validity periods: today's local date at 00:00 UTC, 300 days, and the server
// certificate kept inside its CA's period.
#include <gtest/gtest.h>

#include <ostream>

#include "certificate/certificate_manager.h"
#include "certificate_test_support.h"

namespace vesk::certificate {
namespace {

using testing::days;
using testing::utc_time;

struct ValidityCase {
  const char *name;
  const char *time_zone;
  std::time_t ca_made_at;
  std::time_t server_made_at;
  std::time_t ca_not_before;
  std::time_t ca_not_after;
  std::time_t server_not_before;
  std::time_t server_not_after;
};

void PrintTo(const ValidityCase &test_case, std::ostream *out) {
  *out << test_case.name;
}

const std::time_t kMarch10 = utc_time(2026, 3, 10);
const std::time_t kMarch11 = utc_time(2026, 3, 11);
const std::time_t kMarch20 = utc_time(2026, 3, 20);

const ValidityCase kValidityCases[] = {
    {"CaAndServerMadeTheSameDayShareTheirPeriod", "UTC", kMarch10 + 60, kMarch10 + days(1) - 1,
     kMarch10, kMarch10 + days(300), kMarch10, kMarch10 + days(300)},
    {"ServerMade200DaysLaterEndsWithTheCa", "UTC", kMarch10 + 3600, kMarch10 + days(200) + 3600,
     kMarch10, kMarch10 + days(300), kMarch10 + days(200), kMarch10 + days(300)},
    {"CaStartingInTheFutureRaisesServerNotBefore", "UTC", kMarch20, kMarch10 + 3600, kMarch20,
     kMarch20 + days(300), kMarch20, kMarch10 + days(300)},
    // 01:00 on 11 March in UTC+8 is 17:00 UTC on 10 March.
    {"EastOfUtcUsesTheLocalDate", "Asia/Shanghai", kMarch11 - 7 * 3600, kMarch11 - 7 * 3600,
     kMarch11, kMarch11 + days(300), kMarch11, kMarch11 + days(300)},
    // 23:00 on 10 March in New York (UTC-4) is 03:00 UTC on 11 March.
    {"WestOfUtcUsesTheLocalDate", "America/New_York", kMarch11 + 3 * 3600, kMarch11 + 3 * 3600,
     kMarch10, kMarch10 + days(300), kMarch10, kMarch10 + days(300)},
    {"PeriodCrossingInto2050", "UTC", utc_time(2049, 12, 1, 9), utc_time(2049, 12, 1, 9),
     utc_time(2049, 12, 1), utc_time(2049, 12, 1) + days(300), utc_time(2049, 12, 1),
     utc_time(2049, 12, 1) + days(300)},
};

class CertificateValidityTest : public ::testing::TestWithParam<ValidityCase> {};

// RFC 5280: UTCTime for the years 1950 to 2049, GeneralizedTime otherwise.
int expected_time_type(std::time_t time) {
  std::tm broken_down{};
  gmtime_r(&time, &broken_down);
  const int year = broken_down.tm_year + 1900;
  return year >= 1950 && year <= 2049 ? V_ASN1_UTCTIME : V_ASN1_GENERALIZEDTIME;
}

void expect_validity(const std::string &path, std::time_t not_before, std::time_t not_after) {
  SCOPED_TRACE(path);
  const X509Ptr certificate = testing::load_certificate(path);
  const ASN1_TIME *start = X509_get0_notBefore(certificate.get());
  const ASN1_TIME *end = X509_get0_notAfter(certificate.get());
  EXPECT_EQ(testing::to_time(start), not_before);
  EXPECT_EQ(testing::to_time(end), not_after);
  EXPECT_EQ(ASN1_STRING_type(start), expected_time_type(not_before));
  EXPECT_EQ(ASN1_STRING_type(end), expected_time_type(not_after));
}

TEST_P(CertificateValidityTest, FollowsTheLocalDateAndTheCaPeriod) {
  const ValidityCase &test_case = GetParam();
  const testing::TempDir dir;
  const testing::PemPair ca{dir.file("ca.crt"), dir.file("ca.key")};
  const testing::PemPair server{dir.file("server.crt"), dir.file("server.key")};
  const testing::ScopedTimeZone zone(test_case.time_zone);

  ASSERT_TRUE(VESKCertificateManager([&] { return test_case.ca_made_at; })
                  .generate_ca_file(ca.certificate, ca.key)
                  .ok());
  ASSERT_TRUE(VESKCertificateManager([&] { return test_case.server_made_at; })
                  .generate_server_file(server.certificate, server.key, {"example.test"},
                                        ca.certificate, ca.key)
                  .ok());

  expect_validity(ca.certificate, test_case.ca_not_before, test_case.ca_not_after);
  expect_validity(server.certificate, test_case.server_not_before, test_case.server_not_after);
}

INSTANTIATE_TEST_SUITE_P(Cases, CertificateValidityTest, ::testing::ValuesIn(kValidityCases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vesk::certificate
