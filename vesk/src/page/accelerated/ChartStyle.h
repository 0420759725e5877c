#pragma once

#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QVariantList>

// What the chart's QML types cannot say themselves: dashed grid lines and
// an area filled with a fading colour.
class ChartStyle : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;

  // Grid lines of `axis` (a ValueAxis) 1 px wide, 6 px on and 3 px off.
  Q_INVOKABLE void dashGridLines(QObject *axis, const QColor &colour) const;
  // `series` (an AreaSeries) filled from top to bottom with `colour` at 16,
  // 10 and 1 percent, bordered with a 1 px line of it.
  Q_INVOKABLE void fadeArea(QObject *series, const QColor &colour) const;
  // Shows `points` (QPointF values) on `series` (a LineSeries) as a smooth
  // curve.
  Q_INVOKABLE void plotSmoothed(QObject *series, const QVariantList &points) const;

  // A monotone cubic curve through `points` (ascending x), `steps` points
  // per segment: it never overshoots its neighbours, so a curve of sizes
  // never dips below zero.
  static QList<QPointF> smoothed(const QList<QPointF> &points, int steps);
};
