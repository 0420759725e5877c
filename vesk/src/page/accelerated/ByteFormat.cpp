#include "page/accelerated/ByteFormat.h"

#include <QStringList>
#include <cmath>

QString formatBytes(qint64 bytes) {
  static const QStringList kUnits{QStringLiteral("B"),  QStringLiteral("KB"), QStringLiteral("MB"),
                                  QStringLiteral("GB"), QStringLiteral("TB"), QStringLiteral("PB")};
  double value = double(bytes);
  int unit = 0;
  while (value >= 1024 && unit < 5) {
    value /= 1024;
    ++unit;
  }
  const int decimals = unit < 2 ? 0 : 2;
  // Halves go away from zero.
  const double scale = std::pow(10.0, decimals);
  const double rounded = std::round(value * scale) / scale;
  return QString::number(rounded, 'f', decimals) + QLatin1Char(' ') + kUnits.at(unit);
}
