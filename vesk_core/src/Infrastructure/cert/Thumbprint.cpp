#include "Infrastructure/cert/Thumbprint.h"

#include <QCryptographicHash>
#include <QSslCertificate>

QString sha1Thumbprint(const QString &file) {
  const QList<QSslCertificate> certificates = QSslCertificate::fromPath(file, QSsl::Pem);
  if (certificates.isEmpty() || certificates.first().isNull()) return {};
  return QString::fromLatin1(certificates.first().digest(QCryptographicHash::Sha1).toHex());
}
