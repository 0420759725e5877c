#include <QCoreApplication>

#include "cli/CommandLine.h"

int main(int argc, char *argv[]) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setOrganizationName(QStringLiteral("Velkor"));
  QCoreApplication::setApplicationName(QStringLiteral("velkor"));
  QCoreApplication::setApplicationVersion(QStringLiteral(VELKOR_VERSION));
  const int code = CommandLine::run(QCoreApplication::arguments());
  return code >= 0 ? code : QCoreApplication::exec();
}
