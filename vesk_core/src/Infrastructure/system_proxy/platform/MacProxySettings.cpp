#include "Infrastructure/system_proxy/platform/MacProxySettings.h"

#include <QHash>
#include <QJsonArray>

#include "Infrastructure/system_proxy/platform/MacNetworkServices.h"
#include "Infrastructure/utils/ServiceLog.h"
#include "domain/entities/ShellError.h"

namespace {

// networksetup's "Key: value" lines.
QHash<QString, QString> fieldsOf(const QString &output) {
  QHash<QString, QString> fields;
  for (const QString &line : output.split(QLatin1Char('\n'))) {
    const qsizetype colon = line.indexOf(QLatin1String(": "));
    if (colon > 0)
      fields.insert(line.left(colon).trimmed(), line.mid(colon + 2).trimmed());
    else if (line.trimmed().endsWith(QLatin1Char(':')))
      fields.insert(line.trimmed().chopped(1), {});
  }
  return fields;
}

QJsonObject proxyOf(const QString &output) {
  const QHash<QString, QString> fields = fieldsOf(output);
  return QJsonObject{
      {QStringLiteral("enabled"), fields.value(QStringLiteral("Enabled")) == QLatin1String("Yes")},
      {QStringLiteral("server"), fields.value(QStringLiteral("Server"))},
      {QStringLiteral("port"), fields.value(QStringLiteral("Port"))}};
}

ShellCommand get(const QString &option, const QString &service) {
  return ShellCommand{QStringLiteral("networksetup"), {option, service}};
}

QString onOff(bool enabled) {
  return enabled ? QStringLiteral(" on") : QStringLiteral(" off");
}

// The lines that put one proxy back: its server (when there was one) and
// its state.
QStringList proxyLines(const QString &service, const QJsonObject &proxy, const QString &setOption,
                       const QString &stateOption) {
  QStringList lines;
  const QString server = proxy.value(QStringLiteral("server")).toString();
  if (!server.isEmpty()) {
    lines << MacNetworkServices::line(
        setOption, {service, server, proxy.value(QStringLiteral("port")).toString()});
  }
  lines << MacNetworkServices::line(stateOption, {service}) +
               onOff(proxy.value(QStringLiteral("enabled")).toBool());
  return lines;
}

}  // namespace

MacProxySettings::MacProxySettings(std::shared_ptr<IShellRunner> runner)
    : runner_(std::move(runner)) {}

QCoro::Task<QJsonObject> MacProxySettings::readService(QString name) {
  const ShellOutput autoProxy =
      co_await runner_->run(get(QStringLiteral("-getautoproxyurl"), name));
  const ShellOutput web = co_await runner_->run(get(QStringLiteral("-getwebproxy"), name));
  const ShellOutput secure = co_await runner_->run(get(QStringLiteral("-getsecurewebproxy"), name));
  const QHash<QString, QString> autoFields = fieldsOf(autoProxy.standardOutput);
  QString url = autoFields.value(QStringLiteral("URL"));
  if (url == QLatin1String("(null)")) url.clear();
  co_return QJsonObject{{QStringLiteral("name"), name},
                        {QStringLiteral("autoProxyUrl"), url},
                        {QStringLiteral("autoProxyEnabled"),
                         autoFields.value(QStringLiteral("Enabled")) == QLatin1String("Yes")},
                        {QStringLiteral("webProxy"), proxyOf(web.standardOutput)},
                        {QStringLiteral("secureWebProxy"), proxyOf(secure.standardOutput)}};
}

QCoro::Task<QJsonObject> MacProxySettings::read() {
  const ShellCommand list =
      MacNetworkServices::shell(QStringLiteral("networksetup -listallnetworkservices"));
  const ShellOutput listing = co_await runner_->run(list);
  QJsonArray services;
  for (const QString &name : MacNetworkServices::parse(listing.standardOutput)) {
    if (name.startsWith(QLatin1Char('*'))) continue;
    try {
      services.append(co_await readService(name));
    } catch (const ShellError &error) {
      ServiceLog::write(QStringLiteral("the proxy settings of %1 cannot be read: %2")
                            .arg(name, QString::fromStdString(error.what())));
    }
  }
  if (services.isEmpty()) {
    throw ShellError(QStringLiteral("no network service's proxy settings could be read"));
  }
  co_return QJsonObject{{QStringLiteral("services"), services}};
}

QCoro::Task<bool> MacProxySettings::restore(QJsonObject settings) {
  QStringList lines;
  for (const QJsonValue &value : settings.value(QStringLiteral("services")).toArray()) {
    const QJsonObject service = value.toObject();
    const QString name = service.value(QStringLiteral("name")).toString();
    if (name.isEmpty()) continue;
    const QString url = service.value(QStringLiteral("autoProxyUrl")).toString();
    if (!url.isEmpty())
      lines << MacNetworkServices::line(QStringLiteral("-setautoproxyurl"), {name, url});
    lines << MacNetworkServices::line(QStringLiteral("-setautoproxystate"), {name}) +
                 onOff(service.value(QStringLiteral("autoProxyEnabled")).toBool());
    lines << proxyLines(name, service.value(QStringLiteral("webProxy")).toObject(),
                        QStringLiteral("-setwebproxy"), QStringLiteral("-setwebproxystate"));
    lines << proxyLines(name, service.value(QStringLiteral("secureWebProxy")).toObject(),
                        QStringLiteral("-setsecurewebproxy"),
                        QStringLiteral("-setsecurewebproxystate"));
  }
  try {
    const ShellCommand command = MacNetworkServices::shell(lines.join(QLatin1Char('\n')));
    co_await runner_->run(command);
    co_return true;
  } catch (const ShellError &error) {
    ServiceLog::write(QStringLiteral("restoring the macOS proxy settings failed: ") +
                      QString::fromStdString(error.what()));
    co_return false;
  }
}
