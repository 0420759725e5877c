#pragma once

#include <QString>

// The newest release for this platform in the update feed; empty texts when
// there is none.
struct VersionInfo {
  QString version;
  QString url;
  QString releaseNotes;

  QString toString() const {
    return QStringLiteral("VersionInfo{version: ") + version + QStringLiteral(", url: ") + url +
           QStringLiteral(", releaseNotes: ") + releaseNotes + QLatin1Char('}');
  }
};
