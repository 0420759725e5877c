#pragma once

#include <QString>

// The outcome of making sure the root certificate is trusted: trusted (or,
// on Windows, just installed); untrusted (no root, an error, or an
// installation that is not confirmed yet); unknown (the installation
// command reported failure).
enum class CertificateState { trusted, untrusted, unknown };

// "CertificateState.trusted" and so on.
QString toString(CertificateState state);
