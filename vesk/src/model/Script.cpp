#include "model/Script.h"

#include "model/TextForm.h"

QString Script::toString() const {
  return QStringLiteral("Script{path: ") + TextForm::of(path) + QLatin1Char('}');
}
