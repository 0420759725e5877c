#pragma once

#include <QString>
#include <memory>

#include "domain/enum/OsKind.h"
#include "service/Settings.h"
#include "startup/EntryPoint.h"

class QQmlApplicationEngine;
class QQuickWindow;
class TrayManager;
class UpgradeManager;

// The window application: at start-up it wires the screens' controllers,
// loads the window with the home screen, and sets up the tray; its toasts
// show above every screen.
class VESKApp : public EntryPoint {
 public:
  struct Options {
    Settings settings;
    OsKind os = currentOs();
    QString version;
  };

  explicit VESKApp(Options options);
  ~VESKApp() override;

  // Throws std::runtime_error when the window cannot be loaded.
  void startInterface() override;
  void showToast(const QString &text) override;

  QQuickWindow *window() const;
  QQmlApplicationEngine *engine() const { return engine_.get(); }

 private:
  void afterFirstFrame();

  Options options_;
  std::unique_ptr<QQmlApplicationEngine> engine_;
  std::unique_ptr<TrayManager> tray_;
  std::unique_ptr<UpgradeManager> upgrade_;
};
