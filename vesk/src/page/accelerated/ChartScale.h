#pragma once

#include <QList>
#include <QPointF>

// The vertical scale of the response-size chart: four intervals of a whole
// number of hundreds of bytes, enough for the largest kept value.
namespace ChartScale {

// At least 100 bytes, so that a chart of zeros still has a scale.
double intervalY(const QList<QPointF> &points);

}  // namespace ChartScale
