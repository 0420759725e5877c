#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>
#include <QWindow>
#include <functional>

#include "domain/enum/OsKind.h"

class HomeController;
class PageRouter;
class QJSEngine;
class QQmlEngine;

// The one window's life: shown from the tray, closed from the top bar, and
// the application's end, which always waits for the current run's stop.
class WindowController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  // The top bar's own minimise and close buttons (Windows and Linux; macOS
  // has the system's).
  Q_PROPERTY(bool windowButtonsShown READ windowButtonsShown CONSTANT)
  Q_PROPERTY(bool macos READ macos CONSTANT)

 public:
  WindowController(HomeController &home, PageRouter &router, OsKind os,
                   std::function<void(int code)> exit, QObject *parent = nullptr);

  // The registry's controller, for QML.
  static WindowController *create(QQmlEngine *, QJSEngine *);

  void setWindow(QWindow *window) { window_ = window; }
  bool windowButtonsShown() const { return os_ == OsKind::windows || os_ == OsKind::linux; }
  bool macos() const { return os_ == OsKind::macos; }

  // Brings the window to the front, restoring it when minimised.
  Q_INVOKABLE void showWindow();
  // The top bar's close button: with a run on, only after the user
  // confirmed its stop and the stop finished.
  Q_INVOKABLE void closeWindow();
  // The window closes: the current run stops, then the application ends.
  Q_INVOKABLE void windowClosing();
  // "Exit App": the same end without the window's close.
  void quit();
  QCoro::Task<> closeAfterConfirmedStop();

 private:
  HomeController &home_;
  PageRouter &router_;
  OsKind os_;
  std::function<void(int)> exit_;
  QPointer<QWindow> window_;
  bool quitting_ = false;
};
