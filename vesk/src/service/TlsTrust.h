#pragma once

#include <QProcessEnvironment>
#include <QString>

// Certificate authorities that this process trusts besides the system's.
namespace TlsTrust {

// Adds the certificates of the bundle named by SSL_CERT_FILE, as OpenSSL
// programs do (a company's own root, for one). Returns a description of a
// bundle that could not be used, or the empty text.
QString addEnvironmentBundle(const QProcessEnvironment &environment);

}  // namespace TlsTrust
