#pragma once

#include <QString>

// One proxied domain as the server services receive it.
struct ProxyDomainInfoEntity {
  QString forwardDomainName;
  QString host;

  QString toString() const {
    return QStringLiteral("ProxyDomainInfoEntity{host:") + host +
           QStringLiteral(",forwardDomainName: ") + forwardDomainName + QLatin1Char('}');
  }
};
