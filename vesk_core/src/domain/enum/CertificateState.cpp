#include "domain/enum/CertificateState.h"

QString toString(CertificateState state) {
  switch (state) {
    case CertificateState::trusted:
      return QStringLiteral("CertificateState.trusted");
    case CertificateState::untrusted:
      return QStringLiteral("CertificateState.untrusted");
    case CertificateState::unknown:
      break;
  }
  return QStringLiteral("CertificateState.unknown");
}
