#include "domain/enum/DesktopKind.h"

#include <QStringList>

DesktopKind desktopKindOf(const QString &currentDesktop) {
  const QStringList names = currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts);
  for (const QString &name : names) {
    if (name.trimmed().compare(QLatin1String("KDE"), Qt::CaseInsensitive) == 0) {
      return DesktopKind::kde;
    }
  }
  return DesktopKind::other;
}
