#include "Infrastructure/system_proxy/platform/MacNetworkServices.h"

#include "Infrastructure/utils/ServiceLog.h"
#include "Infrastructure/utils/ShellQuoting.h"

QCoro::Task<QStringList> MacNetworkServices::list(IShellRunner &runner) {
  const ShellOutput output =
      co_await runner.run(shell(QStringLiteral("networksetup -listallnetworkservices")));
  ServiceLog::write(QStringLiteral("setSystemProxy resultOut: ") + output.standardOutput);
  co_return parse(output.standardOutput);
}

QStringList MacNetworkServices::parse(const QString &listing) {
  QString text = listing;
  text.remove(QStringLiteral("An asterisk (*) denotes that a network service is disabled."));
  QStringList services;
  for (const QString &line : text.split(QLatin1Char('\n'))) {
    const QString name = QString(line).remove(QLatin1Char('\r'));
    if (!name.isEmpty()) services.append(name);
  }
  return services;
}

QString MacNetworkServices::line(const QString &option, const QStringList &values) {
  QString text = QStringLiteral("networksetup ") + option;
  for (const QString &value : values)
    text += QLatin1Char(' ') + ShellQuoting::posixDoubleQuoted(value);
  return text;
}

ShellCommand MacNetworkServices::shell(const QString &script) {
  return ShellCommand{QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script}};
}
