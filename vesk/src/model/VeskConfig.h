#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

#include "model/Cert.h"
#include "model/DocumentNode.h"
#include "model/Proxy.h"
#include "model/Script.h"

// The runtime configuration of one acceleration: the domains, the
// certificates, the scripts and the intercepting proxy's port file. Every
// field may be absent, which is distinct from empty.
struct VeskConfig {
  std::optional<QList<Proxy>> proxies;
  std::optional<Cert> cert;
  std::optional<QList<Script>> scripts;
  std::optional<QString> mitmPortPath;

  // Reads the JSON form; throws ConfigFormatError for a value of the wrong
  // type. Scripts read this way are enabled.
  static VeskConfig fromJson(const QJsonObject &json);
  // The fields in the order proxies, cert, scripts, mitmPortPath; absent
  // ones as null.
  DocumentNode toDocument() const;
  QJsonObject toJson() const { return toDocument().toJson().toObject(); }

  // `overlay`'s proxies before `base`'s, `overlay`'s cert when present,
  // `base`'s scripts before `overlay`'s, `base`'s port file.
  static VeskConfig merge(const VeskConfig &base, const VeskConfig &overlay);

  // Absent and empty lists are equal.
  bool operator==(const VeskConfig &other) const;
  QString toString() const;
};
