#include "Infrastructure/system_proxy/platform/GnomeProxySettings.h"

#include <QJsonValue>
#include <QSet>

#include "Infrastructure/utils/ServiceLog.h"
#include "domain/entities/ShellError.h"

const QString GnomeProxySettings::kSchema = QStringLiteral("org.gnome.system.proxy");

namespace {

const QString kMode = QStringLiteral("mode");
const QString kIgnoreHosts = QStringLiteral("ignore-hosts");

// The keys kept, by schema.
bool isRecorded(const QString &schema, const QString &key) {
  static const QSet<QString> kProxyKeys{kMode, QStringLiteral("autoconfig-url"), kIgnoreHosts};
  static const QSet<QString> kServerSchemas{GnomeProxySettings::kSchema + QStringLiteral(".http"),
                                            GnomeProxySettings::kSchema + QStringLiteral(".https"),
                                            GnomeProxySettings::kSchema + QStringLiteral(".ftp"),
                                            GnomeProxySettings::kSchema + QStringLiteral(".socks")};
  if (schema == GnomeProxySettings::kSchema) return kProxyKeys.contains(key);
  return kServerSchemas.contains(schema) &&
         (key == QLatin1String("host") || key == QLatin1String("port"));
}

// The exceptions in gsettings' printed list, each keeping its quotes; empty
// for an empty list in any notation ("[]", "@as []").
QStringList parseIgnoreHosts(const QString &printed) {
  QString list = printed.trimmed();
  if (list.startsWith(QLatin1String("@as"))) list = list.mid(3);
  list.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
  QStringList hosts;
  for (const QString &part : list.split(QLatin1Char(','))) {
    if (!part.trimmed().isEmpty()) hosts.append(part.trimmed());
  }
  return hosts;
}

}  // namespace

GnomeProxySettings::GnomeProxySettings(std::shared_ptr<IShellRunner> runner)
    : runner_(std::move(runner)) {}

ShellCommand GnomeProxySettings::set(const QString &schema, const QString &key,
                                     const QString &value) {
  return ShellCommand{QStringLiteral("gsettings"), {QStringLiteral("set"), schema, key, value}};
}

QCoro::Task<QJsonObject> GnomeProxySettings::read() {
  const ShellCommand list{QStringLiteral("gsettings"),
                          {QStringLiteral("list-recursively"), kSchema}};
  const ShellOutput output = co_await runner_->run(list);
  QJsonObject settings;
  // Each line: schema, key, value (the value may hold spaces).
  for (const QString &line : output.standardOutput.split(QLatin1Char('\n'))) {
    const qsizetype afterSchema = line.indexOf(QLatin1Char(' '));
    const qsizetype afterKey = line.indexOf(QLatin1Char(' '), afterSchema + 1);
    if (afterSchema < 0 || afterKey < 0) continue;
    const QString schema = line.left(afterSchema);
    const QString key = line.mid(afterSchema + 1, afterKey - afterSchema - 1);
    if (!isRecorded(schema, key)) continue;
    QJsonObject keys = settings.value(schema).toObject();
    keys.insert(key, line.mid(afterKey + 1).trimmed());
    settings.insert(schema, keys);
  }
  if (!settings.value(kSchema).toObject().contains(kMode)) {
    throw ShellError(QStringLiteral("gsettings lists no %1 mode; is the GNOME settings schema "
                                    "(gsettings-desktop-schemas) installed?")
                         .arg(kSchema));
  }
  co_return settings;
}

QCoro::Task<bool> GnomeProxySettings::restore(QJsonObject settings) {
  QList<ShellCommand> commands;
  for (auto schema = settings.begin(); schema != settings.end(); ++schema) {
    const QJsonObject keys = schema.value().toObject();
    for (auto key = keys.begin(); key != keys.end(); ++key) {
      if (!isRecorded(schema.key(), key.key()) || key.key() == kMode) continue;
      commands.append(set(schema.key(), key.key(), key.value().toString()));
    }
  }
  const QString mode = settings.value(kSchema).toObject().value(kMode).toString();
  if (!mode.isEmpty()) commands.append(set(kSchema, kMode, mode));
  try {
    co_await runner_->runScript(commands);
    co_return true;
  } catch (const ShellError &error) {
    ServiceLog::write(QStringLiteral("restoring the GNOME proxy settings failed: ") +
                      QString::fromStdString(error.what()));
    co_return false;
  }
}

QCoro::Task<bool> GnomeProxySettings::useProxy(QString host, int port) {
  try {
    const ShellCommand getMode{QStringLiteral("gsettings"),
                               {QStringLiteral("get"), kSchema, kMode}};
    const ShellOutput mode = co_await runner_->run(getMode);
    if (mode.standardOutput.contains(QLatin1String("none")) ||
        mode.standardOutput.contains(QLatin1String("manual"))) {
      const ShellCommand getHosts{QStringLiteral("gsettings"),
                                  {QStringLiteral("get"), kSchema, kIgnoreHosts}};
      const ShellOutput hosts = co_await runner_->run(getHosts);
      ignoreHosts_ = parseIgnoreHosts(hosts.standardOutput);
    }
    QList<ShellCommand> script{set(kSchema, kMode, QStringLiteral("manual"))};
    for (const char *protocol : {"http", "https", "ftp", "socks"}) {
      const QString server = kSchema + QLatin1Char('.') + QLatin1String(protocol);
      script << set(server, QStringLiteral("host"), host)
             << set(server, QStringLiteral("port"), QString::number(port));
    }
    script << set(kSchema, kIgnoreHosts,
                  QLatin1Char('[') + ignoreHosts_.join(QLatin1String(", ")) + QLatin1Char(']'));
    co_await runner_->runScript(script);
    co_return true;
  } catch (const std::exception &error) {
    ServiceLog::write(QStringLiteral("setSystemProxy: ") + QString::fromStdString(error.what()));
    co_return false;
  }
}

QCoro::Task<bool> GnomeProxySettings::usePac(QString url) {
  // The address first, so that the mode switches to a complete setting.
  const QList<ShellCommand> script{set(kSchema, QStringLiteral("autoconfig-url"), url),
                                   set(kSchema, kMode, QStringLiteral("auto"))};
  try {
    co_await runner_->runScript(script);
    co_return true;
  } catch (const ShellError &error) {
    ServiceLog::write(QStringLiteral("setPACProxy: ") + QString::fromStdString(error.what()));
    co_return false;
  }
}

QCoro::Task<bool> GnomeProxySettings::switchOff() {
  try {
    const ShellCommand command = set(kSchema, kMode, QStringLiteral("none"));
    co_await runner_->run(command);
    co_return true;
  } catch (const ShellError &error) {
    ServiceLog::write(QStringLiteral("switching GNOME's proxy off failed: ") +
                      QString::fromStdString(error.what()));
    co_return false;
  }
}
