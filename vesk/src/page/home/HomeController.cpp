#include "page/home/HomeController.h"

#include <qcoro/qcorotimer.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJSEngine>

#include "page/shell/PageRouter.h"
#include "startup/ServiceRegistry.h"
#include "usecase/ConfigUseCase.h"
#include "usecase/ProcessUseCase.h"
#include "usecase/task/VeskTask.h"
#include "utils/Detached.h"
#include "utils/Log.h"
#include "utils/StatisticsUtil.h"
#include "utils/Toast.h"

namespace {

QCoro::Task<> sleepFor(qint64 ms) {
  QTimer timer;
  timer.setTimerType(Qt::PreciseTimer);
  timer.setSingleShot(true);
  timer.start(std::chrono::milliseconds(ms));
  co_await timer;
}

// Replaces a file's text; false (and a log line) when it cannot be written.
bool writeText(const QString &path, const QByteArray &text) {
  QFile file(path);
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size()) {
    return true;
  }
  printD(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
  return false;
}

}  // namespace

HomeController::HomeController(Dependencies dependencies, QObject *parent)
    : QObject(parent),
      dependencies_(std::move(dependencies)),
      currentTask_(dependencies_.firstTask),
      version_(dependencies_.version) {
  if (!dependencies_.now) dependencies_.now = [] { return QDateTime::currentMSecsSinceEpoch(); };
  if (!dependencies_.sleep) dependencies_.sleep = sleepFor;
  if (!dependencies_.exit) dependencies_.exit = [](int code) { QCoreApplication::exit(code); };
  startClock_.setSingleShot(true);
  startClock_.setInterval(dependencies_.startClockMs);
  // A start that takes longer than the clock keeps going, but the screen
  // returns to its idle look.
  connect(&startClock_, &QTimer::timeout, this, &HomeController::resetAnimation);
}

HomeController::~HomeController() = default;

HomeController *HomeController::create(QQmlEngine *, QJSEngine *) {
  HomeController *controller = ServiceRegistry::instance().get<HomeController>().get();
  QJSEngine::setObjectOwnership(controller, QJSEngine::CppOwnership);
  return controller;
}

void HomeController::onInit() {
  if (dependencies_.recoverRun) {
    recovered_ = Pending<bool>();
    startDetached(recoverEarlierRun(), QStringLiteral("undoing a run that did not stop"));
  }
  if (dependencies_.os == OsKind::windows)
    startDetached(offerUpdate(), QStringLiteral("update check"));
  dependencies_.statistics->installedVersion();
  dependencies_.statistics->installedQuantity();
}

QCoro::Task<> HomeController::recoverEarlierRun() {
  Pending<bool> done = *recovered_;
  try {
    const QString undone = co_await dependencies_.recoverRun();
    if (!undone.isEmpty()) printD(undone);
  } catch (const std::exception &error) {
    printD(QStringLiteral("undoing a run that did not stop failed: ") +
           QString::fromStdString(error.what()));
  }
  // A start that waited goes on now.
  done.set(true);
}

QCoro::Task<> HomeController::offerUpdate() {
  QPointer<HomeController> self(this);
  const std::optional<VersionInfo> update = co_await dependencies_.configUseCase->checkUpdate();
  if (!self || !update) co_return;
  const QVariantMap arguments{{QStringLiteral("version"), update->version},
                              {QStringLiteral("releaseNotes"), update->releaseNotes}};
  const QString installer =
      dependencies_.workingDirectory + QStringLiteral("\\VelkorInstaller.exe");
  dependencies_.router->open(QStringLiteral("UpdateView"), arguments, PageRouter::Kind::overlay,
                             0.3, [self, installer](int) {
                               if (self) {
                                 startDetached(self->installUpdate(installer),
                                               QStringLiteral("starting the installer"));
                               }
                             });
}

QCoro::Task<> HomeController::installUpdate(QString installer) {
  QPointer<HomeController> self(this);
  co_await runSetupExe(installer);
  // Whatever the installer's start gave, this version steps aside.
  if (self) dependencies_.exit(0);
}

ProxyPattern HomeController::pattern() const {
  return currentTask_->pattern();
}

QCoro::Task<> HomeController::trigger() {
  printD(QStringLiteral("trigger"));
  if (accelerationOn_) {
    co_await stopRun();
  } else if (startingTask_) {
    printD(QStringLiteral("a start is pending; the request to start again is ignored"));
  } else {
    co_await startRun();
  }
}

QCoro::Task<> HomeController::stopRun() {
  QPointer<HomeController> self(this);
  const std::shared_ptr<VeskTask> task = currentTask_;
  co_await task->stop();
  if (!self) co_return;
  printD(QStringLiteral("关闭服务成功"));
  setAccelerationOn(false);
  applyChosenTask();
  dependencies_.router->popToFirst();
}

QCoro::Task<> HomeController::startRun() {
  QPointer<HomeController> self(this);
  dependencies_.statistics->clickStart();
  forwardAnimation();
  const std::shared_ptr<VeskTask> task = currentTask_;
  startingTask_ = task;
  startingCancelled_ = false;
  if (recovered_ && !recovered_->isSet()) {
    const Pending<bool> recovered = *recovered_;
    co_await recovered.wait();
    if (!self) co_return;
  }
  std::optional<TaskResult> result;
  QString failure;
  try {
    result = co_await task->start();
  } catch (const std::exception &error) {
    failure = QString::fromStdString(error.what());
  }
  if (!self) co_return;
  const bool cancelled = startingCancelled_;
  startingTask_.reset();
  startingCancelled_ = false;

  if (!result) {
    printD(QStringLiteral("启动服务失败: ") + failure);
    showToast(QStringLiteral("加速启动失败：") + failure);
    resetAnimation();
    co_await undoStart(task);
    co_return;
  }
  startDetached(dependencies_.configUseCase->saveUserSettingCache(),
                QStringLiteral("saving the switched-off scripts"));
  printD(QStringLiteral("启动服务: ") + toString(result->status));
  if (result->status != TaskStatus::success) {
    // What the start changed before it failed is undone first, so that a
    // retry starts from a machine as it was.
    co_await undoStart(task);
    if (self) co_await handleFailure(*result);
    co_return;
  }
  if (cancelled) {
    // The user cancelled while the start went on; its effects are undone
    // and the run ends idle.
    printD(QStringLiteral("the cancelled start succeeded; stopping it"));
    co_await undoStart(task);
    co_return;
  }

  setAccelerationOn(true);
  setStarSpeed(kStartingStarSpeed);
  const qint64 rest = startTimeMs_ + kMinimumStartAnimationMs - dependencies_.now();
  if (rest > 0) co_await dependencies_.sleep(rest);
  if (!self) co_return;
  resetAnimation();
  // A stop from the tray or a cancel during that second keeps the screen.
  if (!cancelRequested_ && accelerationOn_) {
    dependencies_.router->open(QStringLiteral("AcceleratedPage"), {}, PageRouter::Kind::page);
  }
}

QCoro::Task<> HomeController::undoStart(std::shared_ptr<VeskTask> task) {
  QPointer<HomeController> self(this);
  co_await task->stop();
  if (self) applyChosenTask();
}

QCoro::Task<> HomeController::handleFailure(TaskResult result) {
  StatisticsUtil &statistics = *dependencies_.statistics;
  statistics.startError();
  printD(QStringLiteral("启动服务失败: ") + result.toString());
  setAccelerationOn(false);
  resetAnimation();
  switch (result.status) {
    case TaskStatus::serverStartFailed: {
      statistics.serverError();
      const QString payload = result.serverResult ? result.serverResult->payload : QString();
      if (payload.contains(QLatin1String("80"))) {
        co_await handleProcess(80);
      } else if (payload.contains(QLatin1String("443"))) {
        co_await handleProcess(443);
      }
      break;
    }
    case TaskStatus::unVerify:
      statistics.verifyError();
      break;
    default:
      statistics.unknownError();
      break;
  }
}

QCoro::Task<> HomeController::breakAcc() {
  QPointer<HomeController> self(this);
  cancelRequested_ = true;
  if (startingTask_) startingCancelled_ = true;
  const std::shared_ptr<VeskTask> task = startingTask_ ? startingTask_ : currentTask_;
  co_await task->stop();
  if (!self) co_return;
  printD(QStringLiteral("关闭服务成功"));
  setAccelerationOn(false);
  resetAnimation();
  applyChosenTask();
  QTimer::singleShot(1000, this, [this] { cancelRequested_ = false; });
}

QCoro::Task<> HomeController::handleProcess(int port) {
  QPointer<HomeController> self(this);
  // macOS, Windows and Linux (ss, lsof) name a port's holder; elsewhere
  // there is nothing to offer.
  if (dependencies_.os == OsKind::other) co_return;
  VeskProcessInfo holder;
  try {
    holder = co_await dependencies_.processes->findProcessByPort(quint16(port));
  } catch (const std::exception &error) {
    printD(QStringLiteral("finding the process on port %1 failed: %2")
               .arg(port)
               .arg(QString::fromStdString(error.what())));
    co_return;
  }
  if (!self || holder.processName.isEmpty()) co_return;

  const qint64 pid = holder.pid < 0 ? 0 : holder.pid;
  const QVariantMap arguments{{QStringLiteral("processName"), holder.processName},
                              {QStringLiteral("port"), QString::number(port)}};
  // Named before the co_await: g++ 12 mishandles a lambda temporary in a
  // co_await expression (the copy's weak reference is released twice).
  PageRouter::ConfirmAction confirm = [self, pid](int routeId) {
    if (self) self->killPortHolder(routeId, pid);
  };
  const QString page = QStringLiteral("KillView");
  const QVariant result = co_await dependencies_.router->push(
      page, arguments, PageRouter::Kind::overlay, 0.3, std::move(confirm));
  if (!self) co_return;
  if (result.typeId() == QMetaType::Bool && result.toBool()) {
    startDetached(trigger(), QStringLiteral("retrying the start"));
  }
}

void HomeController::killPortHolder(int routeId, qint64 pid) {
  startDetached(killAndClose(QPointer<HomeController>(this), routeId, pid),
                QStringLiteral("ending the process that holds the port"));
}

QCoro::Task<> HomeController::killAndClose(QPointer<HomeController> self, int routeId, qint64 pid) {
  printD(QStringLiteral("杀死进程 ") + QString::number(pid));
  bool killed = false;
  try {
    killed = co_await dependencies_.processes->killProcess(pid);
  } catch (const std::exception &error) {
    printD(QStringLiteral("ending the process %1 failed: %2")
               .arg(pid)
               .arg(QString::fromStdString(error.what())));
  }
  if (self) dependencies_.router->close(routeId, killed);
}

void HomeController::forwardAnimation() {
  startTimeMs_ = dependencies_.now();
  startClock_.start();
  setIsAccelerating(true);
  setStarSpeed(kStartingStarSpeed);
}

void HomeController::resetAnimation() {
  startClock_.stop();
  setIsAccelerating(false);
  setStarSpeed(kRestingStarSpeed);
}

QCoro::Task<bool> HomeController::runSetupExe(QString path) {
  const QDir directory(dependencies_.workingDirectory);
  const QByteArray batch = "@echo off\r\npowershell Start-Process \"" + path.toLatin1() +
                           "\" -Verb RunAs -WindowStyle Hidden\r\n";
  const QByteArray script = "CreateObject(\"Wscript.Shell\").Run \"cmd /c setup.bat\",0,True\r\n";
  if (!writeText(directory.filePath(QStringLiteral("setup.bat")), batch) ||
      !writeText(directory.filePath(QStringLiteral("setup.vbs")), script)) {
    co_return false;
  }
  const QStringList arguments{QStringLiteral("/c"), QStringLiteral("cscript"),
                              QStringLiteral("setup.vbs")};
  try {
    const int code = co_await dependencies_.runProgram(QStringLiteral("cmd"), arguments);
    co_return code == 0;
  } catch (const std::exception &error) {
    printD(QStringLiteral("starting the installer failed: ") +
           QString::fromStdString(error.what()));
  }
  co_return false;
}

void HomeController::triggerAcceleration() {
  startDetached(trigger(), QStringLiteral("the acceleration"));
}

void HomeController::cancelAcceleration() {
  startDetached(breakAcc(), QStringLiteral("cancelling the start"));
}

void HomeController::selectPattern(int pattern) {
  if (pattern < int(ProxyPattern::system) || pattern > int(ProxyPattern::hosts)) {
    printD(QStringLiteral("no acceleration mode has the index %1").arg(pattern));
    return;
  }
  chosenTask_ = dependencies_.taskOf(ProxyPattern(pattern));
  applyChosenTask();
}

void HomeController::applyChosenTask() {
  if (!chosenTask_ || startingTask_ || accelerationOn_) return;
  const bool changed = chosenTask_ != currentTask_;
  currentTask_ = std::exchange(chosenTask_, nullptr);
  if (changed) emit patternChanged();
}

void HomeController::openHostsDirectory() {
  dependencies_.openHostsDirectory();
}

void HomeController::openCertDirectory() {
  startDetached(dependencies_.openCertDirectory(),
                QStringLiteral("opening the certificate folder"));
}

void HomeController::stopCurrentTask(std::function<void()> then) {
  startDetached(currentTask_->stop(), QStringLiteral("stopping the run"), std::move(then));
}

bool HomeController::scriptsEnabled() const {
  return dependencies_.configUseCase->scriptsEnabled();
}

void HomeController::setScriptsEnabled(bool enabled) {
  dependencies_.configUseCase->setScriptsEnabled(enabled);
  emit switchesChanged();
}

bool HomeController::skipCertificateCheck() const {
  return dependencies_.configUseCase->skipCertificateCheck();
}

void HomeController::setSkipCertificateCheck(bool skip) {
  dependencies_.configUseCase->setSkipCertificateCheck(skip);
  emit switchesChanged();
}

void HomeController::setAccelerationOn(bool on) {
  if (accelerationOn_ == on) return;
  accelerationOn_ = on;
  emit accelerationOnChanged();
}

void HomeController::setIsAccelerating(bool accelerating) {
  isAccelerating_ = accelerating;
  // Every assignment is told, also one that changes nothing.
  emit isAcceleratingChanged();
}

void HomeController::setStarSpeed(double speed) {
  if (starSpeed_ == speed) return;
  starSpeed_ = speed;
  emit starSpeedChanged();
}
