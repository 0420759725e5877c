#include "cli/CommandLine.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

#include "cli/CommandStart.h"
#include "cli/ConfigCommand.h"

namespace CommandLine {

using CommandStart::print;

QString helpText() {
  return QStringLiteral(
      "Usage: velkor [COMMAND] [OPTIONS]\n"
      "\n"
      "Without a command, velkor opens its window.\n"
      "\n"
      "Velkor加速器 makes the Steam community and store sites reachable and fast: a local HTTPS\n"
      "service forwards their requests to configured upstream addresses.\n"
      "\n"
      "Commands:\n"
      "  config [--verbose]   check the configuration as a start does (official configuration,\n"
      "                       scripts, your user_config.yaml, the server certificate) and print\n"
      "                       the runtime configuration\n"
      "\n"
      "Options:\n"
      "  -h, --help           show this help\n"
      "  --version            show the version\n"
      "  --verbose            also write the log to the terminal (standard error)\n"
      "\n"
      "Settings (environment variables, strongest first; then settings.json in the project\n"
      "directory with the key in brackets; then the default):\n"
      "  VELKOR_PROJECT_DIR         where the application keeps its files\n"
      "                             (default: Documents/Velkor in your home directory)\n"
      "  VELKOR_CONFIG_SERVER       (configServer) https:// base address of the configuration\n"
      "                             and update server (default: the bundled configuration)\n"
      "  VELKOR_LOCAL_SERVICE_HOST  (localServiceHost) host name of the local service's own\n"
      "                             pages (default: velkor.test)\n"
      "  VELKOR_VENDOR_API          (vendorApi) https:// base address for usage events\n"
      "                             (default: none are sent)\n"
      "  VELKOR_WEBSITE             (website) https:// address of the vendor's website, opened\n"
      "                             from the menu; its help page is <website>/help (default: "
      "none)\n"
      "  ENGINE_LOG                 the engine's log level (default: info)\n");
}

int run(const QStringList &arguments) {
  const QStringList rest = arguments.mid(1);
  if (rest.isEmpty()) {
    print(stdout, QStringLiteral("There is no display to open the window on; the commands work "
                                 "without one.\n\n") +
                      helpText());
    return 0;
  }
  if (rest.contains(QLatin1String("--help")) || rest.contains(QLatin1String("-h"))) {
    print(stdout, helpText());
    return 0;
  }
  if (rest.first() == QLatin1String("--version")) {
    print(stdout, QStringLiteral("velkor %1\n").arg(QCoreApplication::applicationVersion()));
    return 0;
  }
  if (rest.first() == QLatin1String("config")) {
    const QStringList options = rest.mid(1);
    for (const QString &option : options) {
      if (option != QLatin1String("--verbose")) {
        print(stderr, QStringLiteral("velkor config: unknown option %1\n").arg(option));
        return 2;
      }
    }
    QTimer::singleShot(0, [verbose = options.contains(QLatin1String("--verbose"))] {
      ConfigCommand::start(verbose);
    });
    return -1;
  }
  print(stderr,
        QStringLiteral("velkor: unknown command %1; see velkor --help\n").arg(rest.first()));
  return 2;
}

}  // namespace CommandLine
