#include <QtQml/qqmlextensionplugin.h>

#include <QCoreApplication>
#include <QProcessEnvironment>

#include "cli/CommandLine.h"
#include "page/shell/WindowStart.h"

Q_IMPORT_QML_PLUGIN(VelkorPlugin)

int main(int argc, char *argv[]) {
  // Without a command, the window; on a machine without a display, the
  // commands' help.
  if (argc == 1 &&
      WindowStart::displayAvailable(currentOs(), QProcessEnvironment::systemEnvironment())) {
    return WindowStart::run(argc, argv, QStringLiteral(VELKOR_VERSION));
  }
  QCoreApplication app(argc, argv);
  QCoreApplication::setOrganizationName(QStringLiteral("Velkor"));
  QCoreApplication::setApplicationName(QStringLiteral("velkor"));
  QCoreApplication::setApplicationVersion(QStringLiteral(VELKOR_VERSION));
  const int code = CommandLine::run(QCoreApplication::arguments());
  return code >= 0 ? code : QCoreApplication::exec();
}
