#pragma once

#include <QString>

// The 40 lower-case hexadecimal digits of the SHA-1 digest of the first
// certificate in the PEM file `file`, as the system stores name it; empty
// when the file holds none.
QString sha1Thumbprint(const QString &file);
