#pragma once

#include <QMenu>
#include <QObject>
#include <QStringList>
#include <QSystemTrayIcon>
#include <memory>

#include "domain/enum/OsKind.h"

class HomeController;
class WindowController;

// The tray icon and its menu: the main page, start or stop, and "Exit App".
// The menu is built anew whenever the run goes on or off.
class TrayManager : public QObject {
  Q_OBJECT

 public:
  TrayManager(HomeController &home, WindowController &window, OsKind os, QObject *parent = nullptr);
  ~TrayManager() override;

  // Sets the icon and the menu (with "开启加速") and shows the icon.
  void start();
  // From the first frame on: the menu follows the run's state.
  void listen();

  // The menu's entries as shown, separators as empty texts.
  QStringList menuLabels() const;
  QMenu *menu() const { return menu_.get(); }
  // Handles a click on the entry with this identifier.
  void onMenuItemClick(int id);
  void onTrayIconEvent(QSystemTrayIcon::ActivationReason reason);

 private:
  struct Entry {
    int id;
    QString key;
  };

  void buildMenu();

  HomeController &home_;
  WindowController &window_;
  OsKind os_;
  QSystemTrayIcon icon_;
  std::unique_ptr<QMenu> menu_;
  QList<Entry> entries_;
  int nextId_ = 0;
};
