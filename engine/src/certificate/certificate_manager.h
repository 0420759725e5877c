#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "core/op_result.h"

namespace vesk::certificate {

// The file side of the engine's certificates: computes the validity dates,
// reads the CA when a server certificate is wanted and writes the PEM files.
// Every path comes from the caller.
//
// An ordinary write failure is returned as OpResult::failure with the OS error
// text; an unusable CA file or a failure to make a key or certificate throws
// CertificateError (a std::runtime_error), and then nothing is written.
class VESKCertificateManager {
 public:
  // The current time, seconds since the epoch.
  using Clock = std::function<std::time_t()>;

  VESKCertificateManager();
  explicit VESKCertificateManager(Clock clock);

  // Makes a new root CA valid from today's local date (00:00 UTC) for 300
  // days; writes the certificate to `ca_path`, then the key to `ca_key_path`.
  core::OpResult generate_ca_file(const std::string &ca_path, const std::string &ca_key_path) const;

  // Makes a new server certificate for `dns`, signed by the CA read from
  // `ca_path` and `ca_key_path`, with a validity kept inside the CA's; writes
  // the certificate to `path`, then the key to `cert_key`.
  core::OpResult generate_server_file(const std::string &path, const std::string &cert_key,
                                      const std::vector<std::string> &dns,
                                      const std::string &ca_path,
                                      const std::string &ca_key_path) const;

 private:
  Clock clock_;
};

}  // namespace vesk::certificate
