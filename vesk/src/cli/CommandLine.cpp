#include "cli/CommandLine.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <functional>

#include "cli/CheckCommand.h"
#include "cli/CommandStart.h"
#include "cli/ConfigCommand.h"
#include "cli/RestoreCommand.h"
#include "cli/RunCommand.h"
#include "cli/TrustCommand.h"

namespace CommandLine {
namespace {

using CommandStart::print;

// Reads a command's options; throws std::invalid_argument with the message
// for the user.
class OptionReader {
 public:
  explicit OptionReader(QStringList options) : options_(std::move(options)) {}

  bool flag(const QString &name) { return options_.removeAll(name) > 0; }

  QString value(const QString &name) {
    for (qsizetype i = 0; i < options_.size(); ++i) {
      if (options_.at(i).startsWith(name + QLatin1Char('='))) {
        return options_.takeAt(i).mid(name.size() + 1);
      }
      if (options_.at(i) == name) {
        if (i + 1 >= options_.size()) fail(name + QStringLiteral(" needs a value"));
        options_.removeAt(i);
        return options_.takeAt(i);
      }
    }
    return {};
  }

  void finish() const {
    if (!options_.isEmpty()) fail(QStringLiteral("unknown option ") + options_.first());
  }

  [[noreturn]] static void fail(const QString &message) {
    throw std::invalid_argument(message.toStdString());
  }

 private:
  QStringList options_;
};

ProxyPattern modeOf(OptionReader &reader) {
  const QString mode = reader.value(QStringLiteral("--mode"));
  if (mode.isEmpty()) return ProxyPattern::pac;
  const auto pattern = proxyPatternFromKey(mode);
  if (!pattern) {
    OptionReader::fail(QStringLiteral("--mode must be pac, system or hosts, not ") + mode);
  }
  return *pattern;
}

// Each command reads its options and returns what starts it on the loop.
std::function<void()> commandFor(const QString &name, OptionReader &reader) {
  const bool verbose = reader.flag(QStringLiteral("--verbose"));
  if (name == QLatin1String("config")) {
    reader.finish();
    return [verbose] { ConfigCommand::start(verbose); };
  }
  if (name == QLatin1String("run")) {
    RunCommand::Options options;
    options.verbose = verbose;
    options.pattern = modeOf(reader);
    options.scripts = !reader.flag(QStringLiteral("--no-scripts"));
    options.skipCertificateCheck = reader.flag(QStringLiteral("--skip-cert-check"));
    reader.finish();
    return [options] { RunCommand::start(options); };
  }
  if (name == QLatin1String("check")) {
    CheckCommand::Options options;
    options.verbose = verbose;
    options.pattern = modeOf(reader);
    options.fix = reader.flag(QStringLiteral("--fix"));
    reader.finish();
    return [options] { CheckCommand::start(options); };
  }
  if (name == QLatin1String("restore")) {
    reader.finish();
    return [verbose] { RestoreCommand::start(verbose); };
  }
  if (name == QLatin1String("trust")) {
    TrustCommand::Options options;
    options.verbose = verbose;
    options.userStoresOnly = reader.flag(QStringLiteral("--user"));
    reader.finish();
    return [options] { TrustCommand::startTrust(options); };
  }
  if (name == QLatin1String("untrust")) {
    reader.finish();
    return [verbose] { TrustCommand::startUntrust(verbose); };
  }
  return {};
}

}  // namespace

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
      "  run [--mode pac|system|hosts] [--no-scripts] [--skip-cert-check]\n"
      "                       accelerate until Ctrl-C (default mode: pac), then undo everything\n"
      "  check [--mode pac|system|hosts] [--fix]\n"
      "                       check the machine for a run: the root certificate trusted; in\n"
      "                       hosts mode the hosts file writable and port 443 free; --fix\n"
      "                       repairs what it can first\n"
      "  restore              undo what a run that did not stop left behind\n"
      "  trust [--user]       trust the root certificate in every store: the system's (asks\n"
      "                       for the administrator password) and the browsers' and the\n"
      "                       Steam client's; --user: only the stores of your own, no password\n"
      "  untrust              remove the root certificate from every store\n"
      "  config               check the configuration as a start does (official configuration,\n"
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
      "  VELKOR_HOSTS_FILE          (hostsFile) the hosts file that hosts mode edits\n"
      "                             (default: /etc/hosts; on Windows the system drive's\n"
      "                             \\Windows\\System32\\drivers\\etc\\hosts)\n"
      "  VELKOR_DYNAMIC_PORTS       (dynamicPorts) 1: every mode uses two free ports instead\n"
      "                             of 80 and 443 (default: 0)\n"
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
  OptionReader reader(rest.mid(1));
  std::function<void()> command;
  try {
    command = commandFor(rest.first(), reader);
  } catch (const std::invalid_argument &error) {
    print(stderr, QStringLiteral("velkor %1: %2; see velkor --help\n")
                      .arg(rest.first(), QString::fromUtf8(error.what())));
    return 2;
  }
  if (!command) {
    print(stderr,
          QStringLiteral("velkor: unknown command %1; see velkor --help\n").arg(rest.first()));
    return 2;
  }
  QTimer::singleShot(0, command);
  return -1;
}

}  // namespace CommandLine
