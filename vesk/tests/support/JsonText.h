#pragma once

#include <QByteArray>

// JSON for tests written with single quotes, so that it reads without
// escapes: jsonText("{'a': 'b'}") is {"a": "b"}.
inline QByteArray jsonText(const char *singleQuoted) {
  return QByteArray(singleQuoted).replace('\'', '"');
}
