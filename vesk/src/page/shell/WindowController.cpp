#include "page/shell/WindowController.h"

#include <QJSEngine>

#include "page/home/HomeController.h"
#include "page/shell/PageRouter.h"
#include "startup/ServiceRegistry.h"
#include "utils/Detached.h"

WindowController::WindowController(HomeController &home, PageRouter &router, OsKind os,
                                   std::function<void(int)> exit, QObject *parent)
    : QObject(parent), home_(home), router_(router), os_(os), exit_(std::move(exit)) {}

WindowController *WindowController::create(QQmlEngine *, QJSEngine *) {
  WindowController *controller = ServiceRegistry::instance().get<WindowController>().get();
  QJSEngine::setObjectOwnership(controller, QJSEngine::CppOwnership);
  return controller;
}

void WindowController::showWindow() {
  if (!window_) return;
  if (window_->windowState() & Qt::WindowMinimized) {
    window_->showNormal();
  } else {
    window_->show();
  }
  window_->raise();
  window_->requestActivate();
}

void WindowController::closeWindow() {
  startDetached(closeAfterConfirmedStop(), QStringLiteral("closing the window"));
}

QCoro::Task<> WindowController::closeAfterConfirmedStop() {
  QPointer<WindowController> self(this);
  if (home_.accelerationOn()) {
    const QString page = QStringLiteral("StopAcceleratingDialog");
    const QVariantMap noArguments;
    const QVariant confirmed =
        co_await router_.push(page, noArguments, PageRouter::Kind::overlay, 0.4);
    if (!self || confirmed.typeId() != QMetaType::Bool || !confirmed.toBool()) co_return;
    co_await home_.trigger();
    if (!self) co_return;
  }
  if (window_) {
    // The close event ends the application (windowClosing).
    window_->close();
  } else {
    windowClosing();
  }
}

void WindowController::windowClosing() {
  quit();
}

void WindowController::quit() {
  if (quitting_) return;
  quitting_ = true;
  home_.stopCurrentTask([exit = exit_] { exit(0); });
}
