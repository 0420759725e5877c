#include "page/shell/VESKApp.h"

#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <stdexcept>

#include "page/home/HomeController.h"
#include "page/home/UpgradeManager.h"
#include "page/menu/TrayManager.h"
#include "page/shell/ControllerWiring.h"
#include "page/shell/Toaster.h"
#include "page/shell/WindowController.h"
#include "startup/ServiceRegistry.h"
#include "utils/Detached.h"
#include "utils/Log.h"

VESKApp::VESKApp(Options options) : options_(std::move(options)) {}

VESKApp::~VESKApp() = default;

void VESKApp::startInterface() {
  ServiceRegistry &registry = ServiceRegistry::instance();
  ControllerWiring::registerControllers(
      registry, ControllerWiring::Options{options_.settings, options_.os, options_.version});
  registry.get<HomeController>()->onInit();

  QQuickStyle::setStyle(QStringLiteral("Basic"));
  engine_ = std::make_unique<QQmlApplicationEngine>();
  engine_->addImportPath(QStringLiteral("qrc:/qt/qml"));
  engine_->load(QUrl(QStringLiteral("qrc:/qt/qml/Velkor/qml/shell/AppWindow.qml")));
  QQuickWindow *shown = window();
  if (!shown) {
    throw std::runtime_error(
        "the window could not be loaded (the QML errors are above); reinstall the application");
  }
  auto windowController = registry.get<WindowController>();
  windowController->setWindow(shown);

  tray_ = std::make_unique<TrayManager>(*registry.get<HomeController>(), *windowController,
                                        options_.os);
  tray_->start();
  upgrade_ = std::make_unique<UpgradeManager>(
      options_.os, ControllerWiring::updateFeed(options_.settings), nullptr);
  QObject::connect(
      shown, &QQuickWindow::frameSwapped, shown, [this] { afterFirstFrame(); },
      Qt::SingleShotConnection);
}

void VESKApp::afterFirstFrame() {
  tray_->listen();
  startDetached(upgrade_->start(), QStringLiteral("the update set-up"));
}

void VESKApp::showToast(const QString &text) {
  ServiceRegistry &registry = ServiceRegistry::instance();
  if (!registry.isRegistered<Toaster>()) {
    printD(QStringLiteral("toast: ") + text);
    return;
  }
  registry.get<Toaster>()->show(text);
}

QQuickWindow *VESKApp::window() const {
  if (!engine_ || engine_->rootObjects().isEmpty()) return nullptr;
  return qobject_cast<QQuickWindow *>(engine_->rootObjects().first());
}
