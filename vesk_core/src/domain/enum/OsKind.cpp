#include "domain/enum/OsKind.h"

#include <QtGlobal>

OsKind currentOs() {
#if defined(Q_OS_MACOS)
  return OsKind::macos;
#elif defined(Q_OS_WIN)
  return OsKind::windows;
#elif defined(Q_OS_LINUX)
  return OsKind::linux;
#else
  return OsKind::other;
#endif
}

QString osName(OsKind os) {
  switch (os) {
    case OsKind::macos:
      return QStringLiteral("macos");
    case OsKind::windows:
      return QStringLiteral("windows");
    case OsKind::linux:
      return QStringLiteral("linux");
    case OsKind::other:
      break;
  }
  return QStringLiteral("other");
}
