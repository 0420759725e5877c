#include "Infrastructure/system_proxy/platform/SystemProxyWindowsImpl.h"

#include "Infrastructure/system_proxy/platform/WindowsProxySettings.h"
#include "Infrastructure/utils/ServiceLog.h"

const QString SystemProxyWindowsImpl::kProxyOverride = QStringLiteral(
    "localhost;127.*;10.*;172.16.*;172.17.*;172.18.*;172.19.*;172.20.*;172.21.*;172.22.*;172.23.*;"
    "172.24.*;172.25.*;172.26.*;172.27.*;172.28.*;172.29.*;172.30.*;172.31.*;192.168.*");

SystemProxyWindowsImpl::SystemProxyWindowsImpl(std::shared_ptr<IShellRunner> runner,
                                               std::shared_ptr<ProxySettingsBackup> backup)
    : runner_(std::move(runner)), backup_(std::move(backup)) {}

QCoro::Task<bool> SystemProxyWindowsImpl::switchProxy(bool enable, QString host, int port) {
  const QString text = QStringLiteral("REG_SZ");
  const QList<ShellCommand> script{
      WindowsProxySettings::add(QStringLiteral("ProxyEnable"), QStringLiteral("REG_DWORD"),
                                enable ? QStringLiteral("1") : QStringLiteral("0")),
      WindowsProxySettings::add(QStringLiteral("ProxyServer"), text,
                                host + QLatin1Char(':') + QString::number(port)),
      WindowsProxySettings::add(QStringLiteral("ProxyOverride"), text, kProxyOverride)};
  try {
    co_await runner_->runScript(script);
    co_return true;
  } catch (const std::exception &error) {
    ServiceLog::write(QStringLiteral("switchProxy: ") + QString::fromStdString(error.what()));
    co_return false;
  }
}

QCoro::Task<bool> SystemProxyWindowsImpl::setSystemProxy(QString host, int port) {
  co_await backup_->recordOnce();
  co_return co_await switchProxy(true, std::move(host), port);
}

QCoro::Task<bool> SystemProxyWindowsImpl::removeSystemProxy() {
  if (const std::optional<bool> restored = co_await backup_->restore()) co_return *restored;
  co_return co_await switchProxy(false, QString(), 0);
}
