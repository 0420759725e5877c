#pragma once

#include <QByteArray>
#include <QString>

// MD5 digests as 32 lower-case hexadecimal digits.
namespace FileDigest {

QString md5(const QByteArray &bytes);
// The digest of a file's bytes; the empty text when it cannot be read.
QString md5OfFile(const QString &path);

}  // namespace FileDigest
