#pragma once

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <memory>

#include "FakeProcessService.h"
#include "ScriptedRun.h"
#include "page/check/CheckController.h"

class HomeController;
class PageRouter;

// The real window on scripted services: the controllers are registered as
// the application registers them, but runs follow a script, and the
// checks, processes, folders and usage events are the bench's own.
class ScreenBench {
 public:
  // What the check panel's services answer.
  struct Machine {
    bool hostsWritable = false;
    bool portFree = false;
    bool trusted = true;
  };

  explicit ScreenBench(const QString &projectDirectory);
  ~ScreenBench();

  // Loads the window; null (after the QML errors) when it cannot.
  QQuickWindow *load();

  PageRouter &router();
  HomeController &home();
  RunScript &pacRun() { return pac_; }
  Machine &machine() { return machine_; }
  // What the process service is asked to end.
  const QList<qint64> &killed() const { return processes_->killed; }

  // The engine's event for a forwarded response of `bytes`.
  static void postResponse(qint64 bytes);
  // The visible item of the window with this object name, or null.
  QQuickItem *item(const QString &objectName) const;
  // A left click in the middle of `item`.
  void click(QQuickItem *item) const;

 private:
  RunServices services_;
  RunScript pac_;
  RunScript system_;
  RunScript hosts_;
  Machine machine_;
  std::shared_ptr<FakeProcessService> processes_ = std::make_shared<FakeProcessService>();
  std::unique_ptr<QQmlApplicationEngine> engine_;
};
