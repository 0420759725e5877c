#include "Infrastructure/system_proxy/platform/SystemProxyMacImpl.h"

#include "Infrastructure/system_proxy/platform/MacNetworkServices.h"
#include "Infrastructure/utils/ServiceLog.h"

SystemProxyMacImpl::SystemProxyMacImpl(std::shared_ptr<IShellRunner> runner,
                                       std::shared_ptr<ProxySettingsBackup> backup)
    : runner_(std::move(runner)), backup_(std::move(backup)) {}

QCoro::Task<bool> SystemProxyMacImpl::setSystemProxy(QString host, int port) {
  try {
    services_ = co_await MacNetworkServices::list(*runner_);
    co_await backup_->recordOnce();
    const QString portText = QString::number(port);
    const QString on = QStringLiteral("on");
    QStringList lines;
    for (const QString &service : services_) {
      lines << MacNetworkServices::line(QStringLiteral("-setwebproxy"), {service, host, portText})
            << MacNetworkServices::line(QStringLiteral("-setsecurewebproxy"),
                                        {service, host, portText})
            << MacNetworkServices::line(QStringLiteral("-setwebproxystate"), {service, on})
            << MacNetworkServices::line(QStringLiteral("-setsecurewebproxystate"), {service, on});
    }
    const QString script = lines.join(QLatin1Char('\n'));
    ServiceLog::write(QStringLiteral("setSystemProxy script: ") + script);
    const ShellCommand command = MacNetworkServices::shell(script);
    const ShellOutput output = co_await runner_->run(command);
    ServiceLog::write(QStringLiteral("setSystemProxy result: ") + output.standardOutput);
    co_return true;
  } catch (const std::exception &error) {
    ServiceLog::write(QStringLiteral("setSystemProxy: ") + QString::fromStdString(error.what()));
    co_return false;
  }
}

QCoro::Task<bool> SystemProxyMacImpl::removeSystemProxy() {
  if (const std::optional<bool> restored = co_await backup_->restore()) co_return *restored;
  try {
    const QString off = QStringLiteral(" off");
    QStringList lines;
    for (const QString &service : services_) {
      lines << MacNetworkServices::line(QStringLiteral("-setwebproxystate"), {service}) + off
            << MacNetworkServices::line(QStringLiteral("-setsecurewebproxystate"), {service}) + off;
    }
    const ShellCommand command = MacNetworkServices::shell(lines.join(QLatin1Char('\n')));
    co_await runner_->run(command);
    co_return true;
  } catch (const std::exception &error) {
    ServiceLog::write(QStringLiteral("removeSystemProxy: ") + QString::fromStdString(error.what()));
    co_return false;
  }
}
