#include "page/accelerated/AcceleratedController.h"

#include <QPointer>
#include <QTime>

#include "engine/GlobalStream.h"
#include "model/VeskConfig.h"
#include "page/accelerated/ByteFormat.h"
#include "page/accelerated/ChartScale.h"
#include "page/home/HomeController.h"
#include "startup/ServiceRegistry.h"
#include "usecase/ConfigUseCase.h"
#include "usecase/ProxyServerUsecase.h"
#include "utils/Detached.h"
#include "utils/Log.h"

namespace {

AcceleratedController::Dependencies fromRegistry() {
  ServiceRegistry &registry = ServiceRegistry::instance();
  auto config = registry.get<ConfigUseCase>();
  AcceleratedController::Dependencies dependencies;
  dependencies.events = &GlobalStream::instance().globalStream();
  dependencies.pattern = registry.get<HomeController>()->pattern();
  dependencies.proxyPort = registry.get<ProxyServerUsecase>()->proxyPort();
  dependencies.scriptsEnabled = config->scriptsEnabled();
  dependencies.loadConfig = [config] { return config->getVeskConfig(); };
  return dependencies;
}

}  // namespace

AcceleratedController::AcceleratedController(QObject *parent)
    : AcceleratedController(fromRegistry(), parent) {}

AcceleratedController::AcceleratedController(Dependencies dependencies, QObject *parent)
    : QObject(parent), dependencies_(std::move(dependencies)) {
  start();
}

AcceleratedController::~AcceleratedController() {
  stopPing();
}

void AcceleratedController::start() {
  _startRunningTimer();
  _initLinePoints();
  eventSubscription_ = connect(dependencies_.events, &GlobalStream::eventReceived, this,
                               &AcceleratedController::handleEvent);
  startDetached(loadScripts(), QStringLiteral("loading the scripts panel"));
}

void AcceleratedController::stopPing() {
  disconnect(eventSubscription_);
  runningTimer_.stop();
}

void AcceleratedController::_startRunningTimer() {
  runningTimer_.setInterval(1000);
  connect(&runningTimer_, &QTimer::timeout, this, [this] {
    elapsedMs_ += 1000;
    emit elapsedChanged();
  });
  runningTimer_.start();
}

void AcceleratedController::_initLinePoints() {
  linePoints_.clear();
  for (int x = 0; x < kPointCount; ++x) linePoints_.append(QPointF(x, kInitialBytes));
}

void AcceleratedController::_updateLinePoint() {
  if (linePoints_.isEmpty()) _initLinePoints();
  linePoints_.removeFirst();
  for (QPointF &point : linePoints_) point.rx() -= 1;
  linePoints_.append(QPointF(linePoints_.size(), double(lastBytes_)));
}

void AcceleratedController::handleEvent(const EventEntry &entry) {
  if (entry.kind != 3) return;
  QString text = entry.message;
  bool parsed = false;
  const qint64 bytes = text.remove(QStringLiteral("Response bytes:")).trimmed().toLongLong(&parsed);
  if (!parsed) {
    printD(QStringLiteral("a response-size event without a number: ") + entry.message);
    return;
  }
  totalBytes_ += bytes;
  lastBytes_ = bytes;
  totalText_ = formatBytes(totalBytes_);
  lastText_ = formatBytes(lastBytes_);
  _updateLinePoint();
  emit trafficChanged();
}

QString AcceleratedController::formatElapsed(qint64 ms) {
  constexpr qint64 kDayMs = 24LL * 60 * 60 * 1000;
  return QTime(0, 0).addMSecs(int(ms % kDayMs)).toString(QStringLiteral("HH:mm:ss"));
}

double AcceleratedController::intervalY() const {
  return ChartScale::intervalY(linePoints_);
}

QVariantList AcceleratedController::chartPoints() const {
  const double interval = intervalY();
  QVariantList points;
  for (const QPointF &point : linePoints_) points.append(QPointF(point.x(), point.y() / interval));
  return points;
}

QStringList AcceleratedController::axisLabels() const {
  const double interval = intervalY();
  QStringList labels;
  for (int y = 0; y <= 4; ++y) labels.append(formatBytes(qint64(y * interval)));
  return labels;
}

QCoro::Task<> AcceleratedController::loadScripts() {
  QPointer<AcceleratedController> self(this);
  if (!dependencies_.scriptsEnabled || !dependencies_.loadConfig) co_return;
  VeskConfig config;
  try {
    config = co_await dependencies_.loadConfig();
  } catch (const std::exception &error) {
    printD(QStringLiteral("the scripts panel has no configuration: ") +
           QString::fromStdString(error.what()));
    co_return;
  }
  if (!self) co_return;
  QStringList names;
  for (const Script &script : config.scripts.value_or(QList<Script>())) {
    if (script.enable.value_or(true)) names.append(script.name.value_or(QString()));
  }
  scriptNames_ = names;
  emit scriptsChanged();
}
