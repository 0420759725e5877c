#include "page/menu/TrayManager.h"

#include <QAction>

#include "page/home/HomeController.h"
#include "page/shell/WindowController.h"
#include "utils/Detached.h"

TrayManager::TrayManager(HomeController &home, WindowController &window, OsKind os, QObject *parent)
    : QObject(parent), home_(home), window_(window), os_(os) {}

TrayManager::~TrayManager() {
  icon_.setContextMenu(nullptr);
}

void TrayManager::start() {
  icon_.setIcon(QIcon(os_ == OsKind::windows
                          ? QStringLiteral(":/assets/images/icons/tray_icon_original_ico.ico")
                          : QStringLiteral(":/assets/images/icons/tray_icon_original.png")));
  icon_.setToolTip(QStringLiteral("Velkor加速器"));
  connect(&icon_, &QSystemTrayIcon::activated, this, &TrayManager::onTrayIconEvent);
  buildMenu();
  icon_.show();
}

void TrayManager::listen() {
  connect(&home_, &HomeController::accelerationOnChanged, this, &TrayManager::buildMenu);
  buildMenu();
}

void TrayManager::buildMenu() {
  auto menu = std::make_unique<QMenu>();
  entries_.clear();
  const auto add = [this, &menu](const QString &key, const QString &label) {
    const int id = nextId_++;
    entries_.append(Entry{id, key});
    QAction *action = menu->addAction(label);
    connect(action, &QAction::triggered, this, [this, id] { onMenuItemClick(id); });
  };
  add(QStringLiteral("show_window"), QStringLiteral("主页面"));
  add(QStringLiteral("trigger"),
      home_.accelerationOn() ? QStringLiteral("停止加速") : QStringLiteral("开启加速"));
  menu->addSeparator()->setEnabled(false);
  add(QStringLiteral("exit_app"), QStringLiteral("Exit App"));
  icon_.setContextMenu(menu.get());
  // The old menu may be the one whose click led here.
  if (menu_) menu_.release()->deleteLater();
  menu_ = std::move(menu);
}

QStringList TrayManager::menuLabels() const {
  QStringList labels;
  for (const QAction *action : menu_->actions()) labels.append(action->text());
  return labels;
}

void TrayManager::onMenuItemClick(int id) {
  for (const Entry &entry : entries_) {
    if (entry.id != id) continue;
    if (entry.key == QLatin1String("show_window")) {
      window_.showWindow();
    } else if (entry.key == QLatin1String("trigger")) {
      startDetached(home_.trigger(), QStringLiteral("the tray's start or stop"));
    } else if (entry.key == QLatin1String("exit_app")) {
      window_.quit();
    }
    return;
  }
}

void TrayManager::onTrayIconEvent(QSystemTrayIcon::ActivationReason reason) {
  // A left click shows the window; the context menu opens on its own.
  if (reason == QSystemTrayIcon::Trigger) window_.showWindow();
}
