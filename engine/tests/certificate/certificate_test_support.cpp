#include "certificate_test_support.h"

#include <openssl/pem.h>
#include <openssl/sha.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace vesk::certificate::testing {

ScopedTimeZone::ScopedTimeZone(const char *zone) {
  if (const char *current = std::getenv("TZ")) {
    previous_ = current;
  }
  ::setenv("TZ", zone, 1);
  ::tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
  if (previous_) {
    ::setenv("TZ", previous_->c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

std::time_t utc_time(int year, int month, int day, int hour, int minute) {
  std::tm broken_down{};
  broken_down.tm_year = year - 1900;
  broken_down.tm_mon = month - 1;
  broken_down.tm_mday = day;
  broken_down.tm_hour = hour;
  broken_down.tm_min = minute;
  return timegm(&broken_down);
}

std::time_t to_time(const ASN1_TIME *time) {
  std::tm broken_down{};
  if (ASN1_TIME_to_tm(time, &broken_down) != 1) {
    throw std::runtime_error("unreadable ASN1_TIME");
  }
  return timegm(&broken_down);
}

std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw std::runtime_error("cannot open " + path);
  }
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::string &path, std::string_view content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) {
    throw std::runtime_error("cannot write " + path);
  }
}

X509Ptr load_certificate(const std::string &path) {
  const std::string pem = read_file(path);
  const BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  X509Ptr certificate(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
  if (!certificate) {
    throw std::runtime_error("no certificate in " + path);
  }
  return certificate;
}

EvpPkeyPtr load_private_key(const std::string &path) {
  const std::string pem = read_file(path);
  const BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  const Pkcs8InfoPtr info(PEM_read_bio_PKCS8_PRIV_KEY_INFO(bio.get(), nullptr, nullptr, nullptr));
  EvpPkeyPtr key(info ? EVP_PKCS82PKEY(info.get()) : nullptr);
  if (!key) {
    throw std::runtime_error("no PKCS #8 private key in " + path);
  }
  return key;
}

std::vector<unsigned char> subject_public_key_bytes(X509 *certificate) {
  const unsigned char *bytes = nullptr;
  int length = 0;
  if (X509_PUBKEY_get0_param(nullptr, &bytes, &length, nullptr,
                             X509_get_X509_PUBKEY(certificate)) != 1) {
    throw std::runtime_error("no subject public key");
  }
  return {bytes, bytes + length};
}

std::vector<unsigned char> sha256(const std::vector<unsigned char> &bytes) {
  std::vector<unsigned char> digest(SHA256_DIGEST_LENGTH);
  SHA256(bytes.data(), bytes.size(), digest.data());
  return digest;
}

std::vector<unsigned char> to_bytes(const ASN1_STRING *string) {
  if (string == nullptr) {
    return {};
  }
  const unsigned char *data = ASN1_STRING_get0_data(string);
  return {data, data + ASN1_STRING_length(string)};
}

std::vector<std::pair<std::string, bool>> extension_list(X509 *certificate) {
  std::vector<std::pair<std::string, bool>> extensions;
  for (int index = 0; index < X509_get_ext_count(certificate); ++index) {
    X509_EXTENSION *extension = X509_get_ext(certificate, index);
    const int nid = OBJ_obj2nid(X509_EXTENSION_get_object(extension));
    extensions.emplace_back(OBJ_nid2sn(nid), X509_EXTENSION_get_critical(extension) == 1);
  }
  return extensions;
}

std::vector<std::pair<int, std::string>> alternative_names(X509 *certificate) {
  std::vector<std::pair<int, std::string>> result;
  const GeneralNamesPtr names(static_cast<GENERAL_NAMES *>(
      X509_get_ext_d2i(certificate, NID_subject_alt_name, nullptr, nullptr)));
  for (int index = 0; names && index < sk_GENERAL_NAME_num(names.get()); ++index) {
    const GENERAL_NAME *name = sk_GENERAL_NAME_value(names.get(), index);
    int type = 0;
    const auto *value = static_cast<const ASN1_STRING *>(GENERAL_NAME_get0_value(name, &type));
    const std::vector<unsigned char> bytes = to_bytes(value);
    result.emplace_back(type, std::string(bytes.begin(), bytes.end()));
  }
  return result;
}

std::string verify_chain(X509 *ca, X509 *leaf, std::time_t when, const char *host) {
  const std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> store(X509_STORE_new(),
                                                                      X509_STORE_free);
  const std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)> context(
      X509_STORE_CTX_new(), X509_STORE_CTX_free);
  X509_STORE_add_cert(store.get(), ca);
  X509_STORE_CTX_init(context.get(), store.get(), leaf, nullptr);
  X509_STORE_CTX_set_time(context.get(), 0, when);
  X509_STORE_CTX_set_purpose(context.get(), X509_PURPOSE_SSL_SERVER);
  if (host != nullptr) {
    X509_VERIFY_PARAM_set1_host(X509_STORE_CTX_get0_param(context.get()), host, 0);
  }
  if (X509_verify_cert(context.get()) == 1) {
    return {};
  }
  return X509_verify_cert_error_string(X509_STORE_CTX_get_error(context.get()));
}

}  // namespace vesk::certificate::testing
