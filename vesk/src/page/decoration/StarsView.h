#pragma once

#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QQuickItem>
#include <vector>

// A field of 500 stars seen from its centre. On every frame each star moves
// towards the viewer by `speed` (away when negative); one that passes the
// viewer is born again far away, one that passes the far limit comes back
// near. Drawn as soft-edged discs in a single geometry node.
class StarsView : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(double speed READ speed WRITE setSpeed NOTIFY speedChanged)
  Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)

 public:
  static constexpr int kStarCount = 500;
  static constexpr double kFarDepth = 1000;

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
  bool running() const { return running_; }
  void setRunning(bool running);

  // One frame's movement of every star.
  void advance();
  const std::vector<Star> &stars() const { return stars_; }

 signals:
  void speedChanged();
  void runningChanged();

 protected:
  QSGNode *updatePaintNode(QSGNode *node, UpdatePaintNodeData *) override;

 private:
  static Star newStar();

  std::vector<Star> stars_;
  double speed_ = -0.1;
  bool running_ = true;
};
