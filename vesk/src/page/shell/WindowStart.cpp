#include "page/shell/WindowStart.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>

#include "cli/CommandStart.h"
#include "cli/SignalWatcher.h"
#include "page/shell/VESKApp.h"
#include "page/shell/WindowController.h"
#include "startup/ServiceRegistry.h"

namespace WindowStart {
namespace {

// Set by a stop signal that comes before the window is up.
bool stopRequested = false;

// The end "Exit App" takes: after the current run has stopped.
void quit() {
  ServiceRegistry::instance().get<WindowController>()->quit();
}

QCoro::Task<> launch(std::shared_ptr<VESKApp> app) {
  try {
    co_await CommandStart::launch(app, false);
  } catch (const std::exception &error) {
    CommandStart::print(
        stderr, QStringLiteral("velkor: ") + CommandStart::explain(error) + QLatin1Char('\n'));
    QCoreApplication::exit(1);
    co_return;
  }
  if (stopRequested) {
    quit();
    co_return;
  }
  CommandStart::print(stdout, QStringLiteral("velkor: the window is open; closing it (or Ctrl-C "
                                             "here) stops the acceleration and ends velkor\n"));
}

// Ctrl-C or a termination request ends the application as "Exit App" does;
// one that comes while the window is still being built, once it is up.
void quitOnStopSignals(SignalWatcher &watcher) {
  QObject::connect(&watcher, &SignalWatcher::received, [] {
    if (ServiceRegistry::instance().isRegistered<WindowController>()) {
      quit();
    } else {
      stopRequested = true;
    }
  });
}

}  // namespace

bool displayAvailable(OsKind os, const QProcessEnvironment &environment) {
  if (os == OsKind::macos || os == OsKind::windows) return true;
  for (const char *variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    if (!environment.value(QLatin1String(variable)).isEmpty()) return true;
  }
  return false;
}

int run(int &argc, char **argv, const QString &version) {
  QApplication application(argc, argv);
  QCoreApplication::setOrganizationName(QStringLiteral("Velkor"));
  QCoreApplication::setApplicationName(QStringLiteral("velkor"));
  QCoreApplication::setApplicationVersion(version);
  QGuiApplication::setApplicationDisplayName(QStringLiteral("Velkor加速器"));
  QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/assets/images/icons/icon-64x64.png")));
  // The application ends only after the run has stopped (WindowController).
  QGuiApplication::setQuitOnLastWindowClosed(false);

  Settings settings;
  try {
    settings = CommandStart::loadSettings();
  } catch (const SettingsError &error) {
    CommandStart::print(
        stderr, QStringLiteral("velkor: ") + CommandStart::explain(error) + QLatin1Char('\n'));
    return 1;
  }
  SignalWatcher stopSignals;
  quitOnStopSignals(stopSignals);
  auto app = std::make_shared<VESKApp>(VESKApp::Options{settings, currentOs(), version});
  QTimer::singleShot(0, [app] { launch(app); });
  const int code = QCoreApplication::exec();
  // The window, its controllers and the services go while the application
  // object still exists.
  ServiceRegistry::instance().reset();
  return code;
}

}  // namespace WindowStart
