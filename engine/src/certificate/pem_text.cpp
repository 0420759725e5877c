#include "certificate/pem_text.h"

#include <openssl/evp.h>

#include <algorithm>
#include <string>

namespace vesk::certificate {
namespace {

constexpr std::size_t kLineWidth = 64;
constexpr std::string_view kLineEnd = "\r\n";

std::string base64(std::span<const unsigned char> bytes) {
  // EVP_EncodeBlock writes 4 characters per 3 input bytes plus a terminating zero.
  std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char *>(text.data()), bytes.data(),
                                      static_cast<int>(bytes.size()));
  text.resize(static_cast<std::size_t>(written));
  return text;
}

}  // namespace

std::string encode_pem(std::string_view label, std::span<const unsigned char> der) {
  const std::string body = base64(der);
  std::string pem;
  pem.reserve(body.size() + body.size() / kLineWidth * kLineEnd.size() + 2 * label.size() + 64);
  pem.append("-----BEGIN ").append(label).append("-----").append(kLineEnd);
  for (std::size_t offset = 0; offset < body.size(); offset += kLineWidth) {
    pem.append(body, offset, std::min(kLineWidth, body.size() - offset)).append(kLineEnd);
  }
  pem.append("-----END ").append(label).append("-----").append(kLineEnd);
  return pem;
}

}  // namespace vesk::certificate
