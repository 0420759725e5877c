#pragma once

#include <QString>
#include <optional>

// One accelerated domain: the host that is redirected to this machine and
// the upstream address its requests go to.
struct Proxy {
  std::optional<QString> host;
  std::optional<QString> forward;

  bool operator==(const Proxy &) const = default;
  QString toString() const;
};
