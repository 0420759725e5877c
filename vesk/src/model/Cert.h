#pragma once

#include <QString>
#include <optional>

// Where one certificate and its key are.
struct CertMember {
  std::optional<QString> certPath;
  std::optional<QString> keyPath;

  bool operator==(const CertMember &) const = default;
  QString toString() const;
};

// The root certificate and the server certificate.
struct Cert {
  std::optional<CertMember> ca;
  std::optional<CertMember> server;

  bool operator==(const Cert &) const = default;
  QString toString() const;
};
