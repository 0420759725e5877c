#include "service/TlsTrust.h"

#include <QSslCertificate>
#include <QSslConfiguration>

namespace TlsTrust {

QString addEnvironmentBundle(const QProcessEnvironment &environment) {
  const QString bundle = environment.value(QStringLiteral("SSL_CERT_FILE"));
  if (bundle.isEmpty()) return {};
  const QList<QSslCertificate> certificates = QSslCertificate::fromPath(bundle, QSsl::Pem);
  if (certificates.isEmpty()) {
    return QStringLiteral("SSL_CERT_FILE names %1, which holds no PEM certificate").arg(bundle);
  }
  QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
  configuration.addCaCertificates(certificates);
  QSslConfiguration::setDefaultConfiguration(configuration);
  return {};
}

}  // namespace TlsTrust
