#pragma once

#include <span>
#include <string>
#include <string_view>

namespace vesk::certificate {

// Labels of RFC 7468 used in this module's files.
inline constexpr std::string_view kCertificateLabel = "CERTIFICATE";
inline constexpr std::string_view kPrivateKeyLabel = "PRIVATE KEY";

// One PEM block: "-----BEGIN <label>-----", the DER in padded Base64 wrapped at
// 64 characters, "-----END <label>-----". Every line, the last one included,
// ends with CR LF.
std::string encode_pem(std::string_view label, std::span<const unsigned char> der);

}  // namespace vesk::certificate
