#include "domain/entities/ServerResult.h"

#include <QStringList>

namespace {

// The text after the first colon up to the next colon or the end.
QString afterFirstColon(const QString &payload) {
  const QStringList pieces = payload.split(QLatin1Char(':'));
  return pieces.size() > 1 ? pieces.at(1) : QString();
}

bool isStarted(const QString &payload) {
  return payload.contains(QLatin1String("Server started"));
}

}  // namespace

QString ServerResult::webProxyPort() const {
  if (!isStarted(payload)) return {};
  return afterFirstColon(payload).split(QLatin1Char(',')).first();
}

QString ServerResult::mitmProxyPort() const {
  return isStarted(payload) ? afterFirstColon(payload) : QString();
}

QString ServerResult::toString() const {
  return QStringLiteral("ServerResult{status: ") + ::toString(status) +
         QStringLiteral(", payload: ") + payload + QStringLiteral(", webType: ") +
         ::toString(webType) + QLatin1Char('}');
}
