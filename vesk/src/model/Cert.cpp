#include "model/Cert.h"

#include "model/TextForm.h"

QString CertMember::toString() const {
  return QStringLiteral("CertMember{certPath: ") + TextForm::of(certPath) +
         QStringLiteral(", keyPath: ") + TextForm::of(keyPath) + QLatin1Char('}');
}

QString Cert::toString() const {
  return QStringLiteral("Cert{ca: ") + TextForm::of(ca) + QStringLiteral(", server: ") +
         TextForm::of(server) + QLatin1Char('}');
}
