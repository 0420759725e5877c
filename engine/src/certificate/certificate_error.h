#pragma once

#include <stdexcept>
#include <string>

namespace vesk::certificate {

// An unexpected failure while making or reading certificates: an unusable CA
// file, or a key generation or encoding failure. The call guard reports it as
// a PANIC_ERROR reply; ordinary write failures are OpResult values instead.
class CertificateError : public std::runtime_error {
 public:
  explicit CertificateError(const std::string &message) : std::runtime_error(message) {}

  // `what` followed by the reasons OpenSSL queued on this thread (the queue is
  // emptied), e.g. "cannot sign the certificate: error:...".
  static CertificateError from_openssl(const std::string &what);
};

}  // namespace vesk::certificate
