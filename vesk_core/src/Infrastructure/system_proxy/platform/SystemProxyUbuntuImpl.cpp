#include "Infrastructure/system_proxy/platform/SystemProxyUbuntuImpl.h"

#include "Infrastructure/system_proxy/platform/GnomeProxySettings.h"
#include "Infrastructure/utils/ServiceLog.h"

namespace {

ShellCommand get(const QString &key) {
  return ShellCommand{QStringLiteral("gsettings"),
                      {QStringLiteral("get"), GnomeProxySettings::kSchema, key}};
}

}  // namespace

SystemProxyUbuntuImpl::SystemProxyUbuntuImpl(std::shared_ptr<IShellRunner> runner,
                                             std::shared_ptr<ProxySettingsBackup> backup)
    : runner_(std::move(runner)), backup_(std::move(backup)) {}

QStringList SystemProxyUbuntuImpl::parseIgnoreHosts(const QString &printed) {
  QString list = printed.trimmed();
  if (list.startsWith(QLatin1String("@as"))) list = list.mid(3);
  list.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
  QStringList hosts;
  for (const QString &part : list.split(QLatin1Char(','))) {
    if (!part.trimmed().isEmpty()) hosts.append(part.trimmed());
  }
  return hosts;
}

QCoro::Task<bool> SystemProxyUbuntuImpl::setSystemProxy(QString host, int port) {
  try {
    co_await backup_->recordOnce();
    const ShellCommand getMode = get(QStringLiteral("mode"));
    const ShellOutput mode = co_await runner_->run(getMode);
    if (mode.standardOutput.contains(QLatin1String("none")) ||
        mode.standardOutput.contains(QLatin1String("manual"))) {
      const ShellCommand getHosts = get(QStringLiteral("ignore-hosts"));
      const ShellOutput hosts = co_await runner_->run(getHosts);
      ignoreHosts_ = parseIgnoreHosts(hosts.standardOutput);
    }
    const QString schema = GnomeProxySettings::kSchema;
    QList<ShellCommand> script{
        GnomeProxySettings::set(schema, QStringLiteral("mode"), QStringLiteral("manual"))};
    for (const char *protocol : {"http", "https", "ftp", "socks"}) {
      const QString server = schema + QLatin1Char('.') + QLatin1String(protocol);
      script << GnomeProxySettings::set(server, QStringLiteral("host"), host)
             << GnomeProxySettings::set(server, QStringLiteral("port"), QString::number(port));
    }
    script << GnomeProxySettings::set(
        schema, QStringLiteral("ignore-hosts"),
        QLatin1Char('[') + ignoreHosts_.join(QLatin1String(", ")) + QLatin1Char(']'));
    co_await runner_->runScript(script);
    co_return true;
  } catch (const std::exception &error) {
    ServiceLog::write(QStringLiteral("setSystemProxy: ") + QString::fromStdString(error.what()));
    co_return false;
  }
}

QCoro::Task<bool> SystemProxyUbuntuImpl::removeSystemProxy() {
  if (const std::optional<bool> restored = co_await backup_->restore()) co_return *restored;
  try {
    const ShellCommand command = GnomeProxySettings::set(
        GnomeProxySettings::kSchema, QStringLiteral("mode"), QStringLiteral("none"));
    co_await runner_->run(command);
    co_return true;
  } catch (const std::exception &error) {
    ServiceLog::write(QStringLiteral("removeSystemProxy: ") + QString::fromStdString(error.what()));
    co_return false;
  }
}
