#include "model/Proxy.h"

#include "model/TextForm.h"

QString Proxy::toString() const {
  return QStringLiteral("Proxy{host: ") + TextForm::of(host) + QStringLiteral(", forward: ") +
         TextForm::of(forward) + QLatin1Char('}');
}
