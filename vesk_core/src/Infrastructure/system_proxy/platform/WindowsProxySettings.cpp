#include "Infrastructure/system_proxy/platform/WindowsProxySettings.h"

#include <QRegularExpression>

#include "Infrastructure/utils/ServiceLog.h"
#include "domain/entities/ShellError.h"

const QString WindowsProxySettings::kKey = QStringLiteral(
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings");

namespace {

const QStringList kValues{QStringLiteral("AutoConfigURL"), QStringLiteral("ProxyEnable"),
                          QStringLiteral("ProxyServer"), QStringLiteral("ProxyOverride")};

}  // namespace

WindowsProxySettings::WindowsProxySettings(std::shared_ptr<IShellRunner> runner)
    : runner_(std::move(runner)) {}

ShellCommand WindowsProxySettings::add(const QString &name, const QString &type,
                                       const QString &data) {
  return ShellCommand{
      QStringLiteral("reg"),
      {QStringLiteral("add"), kKey, QStringLiteral("/v"), name, QStringLiteral("/t"), type,
       QStringLiteral("/d"), data, QStringLiteral("/f")}};
}

QCoro::Task<QJsonObject> WindowsProxySettings::read() {
  const ShellCommand query{QStringLiteral("reg"), {QStringLiteral("query"), kKey}};
  const ShellOutput output = co_await runner_->run(query);
  // "    ProxyEnable    REG_DWORD    0x1"; a REG_SZ may be empty.
  static const QRegularExpression kValueLine(
      QStringLiteral("^\\s+(\\S+)\\s+(REG_[A-Z_]+)(?:\\s{4}(.*))?$"));
  QJsonObject settings;
  for (const QString &line : output.standardOutput.split(QLatin1Char('\n'))) {
    const QRegularExpressionMatch match = kValueLine.match(QString(line).remove(QLatin1Char('\r')));
    if (!match.hasMatch() || !kValues.contains(match.captured(1))) continue;
    QString data = match.captured(3);
    bool isHex = false;
    const uint number = data.toUInt(&isHex, 0);
    if (match.captured(2) == QLatin1String("REG_DWORD") && isHex) data = QString::number(number);
    settings.insert(match.captured(1), QJsonObject{{QStringLiteral("type"), match.captured(2)},
                                                   {QStringLiteral("data"), data}});
  }
  co_return settings;
}

QCoro::Task<bool> WindowsProxySettings::restore(QJsonObject settings) {
  try {
    for (const QString &name : kValues) {
      if (settings.contains(name)) {
        const QJsonObject value = settings.value(name).toObject();
        const ShellCommand command = add(name, value.value(QStringLiteral("type")).toString(),
                                         value.value(QStringLiteral("data")).toString());
        co_await runner_->run(command);
        continue;
      }
      const ShellCommand remove{
          QStringLiteral("reg"),
          {QStringLiteral("delete"), kKey, QStringLiteral("/v"), name, QStringLiteral("/f")}};
      try {
        co_await runner_->run(remove);
      } catch (const ShellError &) {
        // The value was absent and still is.
      }
    }
    co_return true;
  } catch (const ShellError &error) {
    ServiceLog::write(QStringLiteral("restoring the Windows proxy settings failed: ") +
                      QString::fromStdString(error.what()));
    co_return false;
  }
}
