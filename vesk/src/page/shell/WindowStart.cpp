#include "page/shell/WindowStart.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>

#include "cli/CommandStart.h"
#include "page/shell/VESKApp.h"

namespace WindowStart {
namespace {

QCoro::Task<> launch(std::shared_ptr<VESKApp> app) {
  try {
    co_await CommandStart::launch(app, false);
  } catch (const std::exception &error) {
    CommandStart::print(
        stderr, QStringLiteral("velkor: ") + CommandStart::explain(error) + QLatin1Char('\n'));
    QCoreApplication::exit(1);
  }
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
  auto app = std::make_shared<VESKApp>(VESKApp::Options{settings, currentOs(), version});
  QTimer::singleShot(0, [app] { launch(app); });
  return QCoreApplication::exec();
}

}  // namespace WindowStart
