#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointF>
#include <QStringList>
#include <QTimer>
#include <QVariantList>
#include <functional>

#include "domain/enum/RunStatus.h"
#include "engine/EventEntry.h"

class GlobalStream;
struct VeskConfig;

// The accelerated screen's figures: the running time, the traffic through
// the local web service (from the engine's response-size events) and the
// last 21 response sizes for the chart. Made when the screen opens, so each
// opening starts from zero.
class AcceleratedController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString elapsedText READ elapsedText NOTIFY elapsedChanged)
  Q_PROPERTY(QString totalText READ totalText NOTIFY trafficChanged)
  Q_PROPERTY(QString lastText READ lastText NOTIFY trafficChanged)
  Q_PROPERTY(QVariantList chartPoints READ chartPoints NOTIFY trafficChanged)
  Q_PROPERTY(QStringList axisLabels READ axisLabels NOTIFY trafficChanged)
  Q_PROPERTY(QString modeText READ modeText CONSTANT)
  Q_PROPERTY(QString proxyPort READ proxyPort CONSTANT)
  Q_PROPERTY(bool scriptsEnabled READ scriptsEnabled CONSTANT)
  Q_PROPERTY(QStringList scriptNames READ scriptNames NOTIFY scriptsChanged)

 public:
  static constexpr int kPointCount = 21;
  static constexpr double kInitialBytes = 10;

  struct Dependencies {
    GlobalStream *events = nullptr;
    ProxyPattern pattern = ProxyPattern::pac;
    QString proxyPort;
    bool scriptsEnabled = true;
    // The runtime configuration, for the active scripts.
    std::function<QCoro::Task<VeskConfig>()> loadConfig;
  };

  // For QML: the dependencies come from the registry.
  explicit AcceleratedController(QObject *parent = nullptr);
  AcceleratedController(Dependencies dependencies, QObject *parent = nullptr);
  ~AcceleratedController() override;

  // Ends the event subscription and the running timer.
  void stopPing();

  qint64 elapsedMs() const { return elapsedMs_; }
  QString elapsedText() const { return formatElapsed(elapsedMs_); }
  // A running time as a time of day, "HH:mm:ss"; it starts again after a
  // day.
  static QString formatElapsed(qint64 ms);
  qint64 totalBytes() const { return totalBytes_; }
  qint64 lastBytes() const { return lastBytes_; }
  const QString &totalText() const { return totalText_; }
  const QString &lastText() const { return lastText_; }
  const QList<QPointF> &linePoints() const { return linePoints_; }
  double intervalY() const;
  // The points scaled to four intervals: x 0…20, y 0…4.
  QVariantList chartPoints() const;
  // The labels of y = 0…4.
  QStringList axisLabels() const;
  QString modeText() const { return displayName(dependencies_.pattern); }
  const QString &proxyPort() const { return dependencies_.proxyPort; }
  bool scriptsEnabled() const { return dependencies_.scriptsEnabled; }
  const QStringList &scriptNames() const { return scriptNames_; }

 signals:
  void elapsedChanged();
  void trafficChanged();
  void scriptsChanged();

 private:
  void start();
  void _startRunningTimer();
  void _initLinePoints();
  void _updateLinePoint();
  void handleEvent(const EventEntry &entry);
  QCoro::Task<> loadScripts();

  Dependencies dependencies_;
  QMetaObject::Connection eventSubscription_;
  QTimer runningTimer_;
  QList<QPointF> linePoints_;
  qint64 lastBytes_ = 0;
  qint64 totalBytes_ = 0;
  QString totalText_ = QStringLiteral("--");
  QString lastText_ = QStringLiteral("--");
  qint64 elapsedMs_ = 0;
  QStringList scriptNames_;
};
