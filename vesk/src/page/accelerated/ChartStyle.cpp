#include "page/accelerated/ChartStyle.h"

#include <QAbstractAxis>
#include <QAreaSeries>
#include <QLinearGradient>
#include <QPen>
#include <QXYSeries>
#include <cmath>

void ChartStyle::dashGridLines(QObject *axis, const QColor &colour) const {
  auto *valueAxis = qobject_cast<QAbstractAxis *>(axis);
  if (!valueAxis) return;
  QPen pen(colour, 1, Qt::CustomDashLine);
  pen.setDashPattern({6, 3});
  valueAxis->setGridLinePen(pen);
}

void ChartStyle::fadeArea(QObject *series, const QColor &colour) const {
  auto *area = qobject_cast<QAreaSeries *>(series);
  if (!area) return;
  QLinearGradient gradient(QPointF(0, 0), QPointF(0, 1));
  gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
  const auto at = [&colour](double opacity) {
    QColor faded = colour;
    faded.setAlphaF(float(opacity));
    return faded;
  };
  gradient.setColorAt(0, at(0.16));
  gradient.setColorAt(0.5, at(0.10));
  gradient.setColorAt(1, at(0.01));
  area->setBrush(gradient);
  area->setPen(QPen(colour, 1));
}

void ChartStyle::plotSmoothed(QObject *series, const QVariantList &points) const {
  auto *line = qobject_cast<QXYSeries *>(series);
  if (!line) return;
  QList<QPointF> values;
  for (const QVariant &point : points) values.append(point.toPointF());
  line->replace(smoothed(values, 6));
}

QList<QPointF> ChartStyle::smoothed(const QList<QPointF> &points, int steps) {
  const qsizetype n = points.size();
  if (n < 3 || steps < 2) return points;
  // Fritsch–Carlson tangents.
  QList<double> slopes(n - 1);
  for (qsizetype i = 0; i + 1 < n; ++i) {
    slopes[i] = (points[i + 1].y() - points[i].y()) / (points[i + 1].x() - points[i].x());
  }
  QList<double> tangents(n);
  tangents[0] = slopes[0];
  tangents[n - 1] = slopes[n - 2];
  for (qsizetype i = 1; i + 1 < n; ++i) {
    tangents[i] = slopes[i - 1] * slopes[i] <= 0 ? 0 : (slopes[i - 1] + slopes[i]) / 2;
  }
  for (qsizetype i = 0; i + 1 < n; ++i) {
    if (slopes[i] == 0) {
      tangents[i] = tangents[i + 1] = 0;
      continue;
    }
    const double a = tangents[i] / slopes[i];
    const double b = tangents[i + 1] / slopes[i];
    const double length = std::hypot(a, b);
    if (length > 3) {
      tangents[i] = 3 * a / length * slopes[i];
      tangents[i + 1] = 3 * b / length * slopes[i];
    }
  }
  QList<QPointF> curve;
  for (qsizetype i = 0; i + 1 < n; ++i) {
    const QPointF &p0 = points[i];
    const QPointF &p1 = points[i + 1];
    const double h = p1.x() - p0.x();
    for (int step = 0; step < steps; ++step) {
      const double t = double(step) / steps;
      const double t2 = t * t;
      const double t3 = t2 * t;
      const double y = (2 * t3 - 3 * t2 + 1) * p0.y() + (t3 - 2 * t2 + t) * h * tangents[i] +
                       (-2 * t3 + 3 * t2) * p1.y() + (t3 - t2) * h * tangents[i + 1];
      curve.append(QPointF(p0.x() + t * h, y));
    }
  }
  curve.append(points.last());
  return curve;
}
