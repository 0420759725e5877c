#include "certificate/certificate_error.h"

#include <openssl/err.h>

#include <array>

namespace vesk::certificate {

CertificateError CertificateError::from_openssl(const std::string &what) {
  std::string message = what;
  const char *separator = ": ";
  while (const unsigned long code = ERR_get_error()) {
    std::array<char, 256> reason{};
    ERR_error_string_n(code, reason.data(), reason.size());
    message += separator;
    message += reason.data();
    separator = "; ";
  }
  return CertificateError(message);
}

}  // namespace vesk::certificate
