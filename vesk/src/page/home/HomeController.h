#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

#include "Infrastructure/utils/Pending.h"
#include "domain/entities/TaskResult.h"
#include "domain/enum/OsKind.h"
#include "domain/enum/RunStatus.h"

class ConfigUseCase;
class PageRouter;
class ProcessUseCase;
class QJSEngine;
class QQmlEngine;
class StatisticsUtil;
class VeskTask;

// The one owner of the acceleration run: the home screen's button, the
// tray, the accelerated screen, the check panel and the window start, stop
// and inspect the run through it.
class HomeController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(bool accelerationOn READ accelerationOn NOTIFY accelerationOnChanged)
  Q_PROPERTY(bool isAccelerating READ isAccelerating NOTIFY isAcceleratingChanged)
  Q_PROPERTY(double starSpeed READ starSpeed NOTIFY starSpeedChanged)
  Q_PROPERTY(int pattern READ patternIndex NOTIFY patternChanged)
  Q_PROPERTY(QString version READ version CONSTANT)
  Q_PROPERTY(bool scriptsEnabled READ scriptsEnabled WRITE setScriptsEnabled NOTIFY switchesChanged)
  Q_PROPERTY(bool skipCertificateCheck READ skipCertificateCheck WRITE setSkipCertificateCheck
                 NOTIFY switchesChanged)

 public:
  static constexpr double kRestingStarSpeed = -0.1;
  static constexpr double kStartingStarSpeed = 20;
  static constexpr int kStartClockMs = 60'000;
  static constexpr int kMinimumStartAnimationMs = 1000;

  struct Dependencies {
    // The run that the first start acts on: a PAC run of its own.
    std::shared_ptr<VeskTask> firstTask;
    // The registry's shared run of a mode.
    std::function<std::shared_ptr<VeskTask>(ProxyPattern)> taskOf;
    std::shared_ptr<ConfigUseCase> configUseCase;
    std::shared_ptr<StatisticsUtil> statistics;
    PageRouter *router = nullptr;
    // Finds and ends the process that holds a port.
    std::shared_ptr<ProcessUseCase> processes;
    std::function<void()> openHostsDirectory;
    std::function<QCoro::Task<>()> openCertDirectory;
    // Undoes what a run of an earlier process left on the machine; what it
    // undid, as one line (empty when nothing).
    std::function<QCoro::Task<QString>()> recoverRun;
    // Starts a program and gives its exit code (the Windows installer).
    std::function<QCoro::Task<int>(QString program, QStringList arguments)> runProgram;
    // Where the installer's helper files are written.
    QString workingDirectory;
    OsKind os = OsKind::linux;
    QString version;
    // The clock in milliseconds since the epoch, and a wait on it.
    std::function<qint64()> now;
    std::function<QCoro::Task<>(qint64 ms)> sleep;
    // Ends the application with an exit code.
    std::function<void(int code)> exit;
    int startClockMs = kStartClockMs;
  };

  explicit HomeController(Dependencies dependencies, QObject *parent = nullptr);
  ~HomeController() override;

  // The registry's controller, for QML.
  static HomeController *create(QQmlEngine *, QJSEngine *);

  // Undoes a run of an earlier process that did not stop (a start waits
  // for that), the install reports and, on Windows, the update offer; once.
  void onInit();

  // Starts a run when none is on, stops it when one is; a press while a
  // start is pending is ignored.
  QCoro::Task<> trigger();
  // Cancels a pending start.
  QCoro::Task<> breakAcc();
  // Offers to end the process that holds `port`; a confirmed and
  // successful end retries the start.
  QCoro::Task<> handleProcess(int port);
  void forwardAnimation();
  void resetAnimation();
  // Writes the installer's helper files and starts the installer at `path`
  // with administrator rights; true when that command succeeded.
  QCoro::Task<bool> runSetupExe(QString path);

  // For QML: the same operations, not awaited.
  Q_INVOKABLE void triggerAcceleration();
  Q_INVOKABLE void cancelAcceleration();
  Q_INVOKABLE void selectPattern(int pattern);
  Q_INVOKABLE void openHostsDirectory();
  Q_INVOKABLE void openCertDirectory();
  // Stops the current run, then calls `then` (the quit of the window).
  void stopCurrentTask(std::function<void()> then);

  bool accelerationOn() const { return accelerationOn_; }
  bool isAccelerating() const { return isAccelerating_; }
  double starSpeed() const { return starSpeed_; }
  bool cancelRequested() const { return cancelRequested_; }
  ProxyPattern pattern() const;
  int patternIndex() const { return int(pattern()); }
  const std::shared_ptr<VeskTask> &currentTask() const { return currentTask_; }
  const QString &version() const { return version_; }
  bool scriptsEnabled() const;
  void setScriptsEnabled(bool enabled);
  bool skipCertificateCheck() const;
  void setSkipCertificateCheck(bool skip);
  bool startClockRunning() const { return startClock_.isActive(); }

 signals:
  void accelerationOnChanged();
  void isAcceleratingChanged();
  void starSpeedChanged();
  void patternChanged();
  void switchesChanged();

 private:
  void setAccelerationOn(bool on);
  void setIsAccelerating(bool accelerating);
  void setStarSpeed(double speed);
  // A mode chosen while a run was pending or on takes over once it is idle.
  void applyChosenTask();
  QCoro::Task<> stopRun();
  QCoro::Task<> startRun();
  QCoro::Task<> handleFailure(TaskResult result);
  // Stops a run whose start failed or was cancelled; the mode chosen
  // meanwhile takes over.
  QCoro::Task<> undoStart(std::shared_ptr<VeskTask> task);
  QCoro::Task<> recoverEarlierRun();
  QCoro::Task<> offerUpdate();
  QCoro::Task<> installUpdate(QString installer);
  void killPortHolder(int routeId, qint64 pid);
  QCoro::Task<> killAndClose(QPointer<HomeController> self, int routeId, qint64 pid);

  Dependencies dependencies_;
  std::shared_ptr<VeskTask> currentTask_;
  std::shared_ptr<VeskTask> chosenTask_;
  // The run whose start is pending, and whether the user cancelled it.
  std::shared_ptr<VeskTask> startingTask_;
  bool startingCancelled_ = false;
  // Set once the recovery of an earlier run has ended.
  std::optional<Pending<bool>> recovered_;
  QTimer startClock_;
  QString version_;
  bool accelerationOn_ = false;
  bool isAccelerating_ = false;
  bool cancelRequested_ = false;
  double starSpeed_ = kRestingStarSpeed;
  qint64 startTimeMs_ = 0;
};
