#pragma once

#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QQuickItem>
#include <optional>
#include <vector>

// A field of 500 stars seen from its centre. Each star moves towards the
// viewer by `speed` per frame of a 60 Hz display (away when negative),
// stepped by a decoration clock; one that passes the viewer is born again
// far away, one that passes the far limit comes back near. Drawn as
// soft-edged discs in a single geometry node.
class StarsView : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(double speed READ speed WRITE setSpeed NOTIFY speedChanged)
  // The decoration clock's time in milliseconds; each change moves the
  // stars by the time passed since the last.
  Q_PROPERTY(double clockMs READ clockMs WRITE setClockMs NOTIFY clockMsChanged)

 public:
  static constexpr int kStarCount = 500;
  static constexpr double kFarDepth = 1000;
  static constexpr double kFrameMs = 1000.0 / 60;

  struct Star {
    double x;
    double y;
    double z;
    QColor colour;
    double size;
  };

  explicit StarsView(QQuickItem *parent = nullptr);

  double speed() const { return speed_; }
  void setSpeed(double speed);
  double clockMs() const { return clockMs_.value_or(0); }
  void setClockMs(double ms);

  // The movement of every star over `frames` frames of 60 Hz.
  void advance(double frames);
  const std::vector<Star> &stars() const { return stars_; }

 signals:
  void speedChanged();
  void clockMsChanged();

 protected:
  QSGNode *updatePaintNode(QSGNode *node, UpdatePaintNodeData *) override;

 private:
  static Star newStar();

  std::vector<Star> stars_;
  double speed_ = -0.1;
  std::optional<double> clockMs_;
};
