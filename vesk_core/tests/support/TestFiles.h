#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>

namespace test {

// The whole content of a file; empty when it cannot be read.
inline QByteArray readAll(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces a file's content; the calling test fails when it cannot.
inline void writeAll(const QString &path, const QByteArray &content) {
  QFile file(path);
  QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
  QCOMPARE(file.write(content), content.size());
}

}  // namespace test
