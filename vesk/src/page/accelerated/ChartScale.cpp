#include "page/accelerated/ChartScale.h"

#include <algorithm>
#include <cmath>

namespace ChartScale {

double intervalY(const QList<QPointF> &points) {
  double maxDelay = 0;
  for (const QPointF &point : points) maxDelay = std::max(maxDelay, point.y());
  const double maxYValue = std::ceil(maxDelay / 100) * 100;
  const double interval = std::ceil(maxYValue / 4 / 100) * 100;
  return std::max(interval, 100.0);
}

}  // namespace ChartScale
