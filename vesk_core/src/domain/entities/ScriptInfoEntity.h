#pragma once

#include <QString>

// One script file as the web service receives it.
struct ScriptInfoEntity {
  QString scriptPath;

  QString toString() const {
    return QStringLiteral("ScriptInfoEntity{scriptPath:") + scriptPath + QLatin1Char('}');
  }
};
