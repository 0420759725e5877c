#include "Infrastructure/system_proxy/platform/KioProxySettings.h"

#include <QJsonValue>
#include <QStandardPaths>

#include "Infrastructure/utils/ServiceLog.h"
#include "domain/entities/ShellError.h"

namespace {

const QString kFile = QStringLiteral("kioslaverc");
const QString kGroup = QStringLiteral("Proxy Settings");
// The keys changed here, ProxyType (0 none, 1 manual, 2 PAC) last.
const QStringList kKeys{QStringLiteral("Proxy Config Script"), QStringLiteral("httpProxy"),
                        QStringLiteral("httpsProxy"),          QStringLiteral("NoProxyFor"),
                        QStringLiteral("ReversedException"),   QStringLiteral("ProxyType")};
// Always direct, besides the user's own exceptions.
const QStringList kLoopback{QStringLiteral("localhost"), QStringLiteral("127.0.0.1"),
                            QStringLiteral("::1")};

const QString kProxyType = QStringLiteral("ProxyType");
const QString kNoProxyFor = QStringLiteral("NoProxyFor");
// What kreadconfig prints for a key that is not set; no setting holds it.
const QString kUnset = QStringLiteral("<velkor: not set>");

// A value as kreadconfig prints it: the text and one line break.
QString printedValue(const ShellOutput &output) {
  QString value = output.standardOutput;
  if (value.endsWith(QLatin1Char('\n'))) value.chop(1);
  return value;
}

// The arguments that name `key` in the group.
QStringList keyArguments(const QString &key) {
  return {QStringLiteral("--file"), kFile, QStringLiteral("--group"), kGroup,
          QStringLiteral("--key"),  key};
}

// The message that tells running applications to read the settings again.
ShellCommand reparseNotice() {
  return ShellCommand{QStringLiteral("dbus-send"),
                      {QStringLiteral("--session"), QStringLiteral("--type=signal"),
                       QStringLiteral("/KIO/Scheduler"),
                       QStringLiteral("org.kde.KIO.Scheduler.reparseSlaveConfiguration"),
                       QStringLiteral("string:")}};
}

}  // namespace

KioProxySettings::KioProxySettings(std::shared_ptr<IShellRunner> runner, int frameworks)
    : runner_(std::move(runner)),
      writeTool_(QStringLiteral("kwriteconfig%1").arg(frameworks)),
      readTool_(QStringLiteral("kreadconfig%1").arg(frameworks)) {}

int KioProxySettings::installedFrameworks() {
  return QStandardPaths::findExecutable(QStringLiteral("kwriteconfig6")).isEmpty() ? 5 : 6;
}

ShellCommand KioProxySettings::write(const QString &key, const QString &value) const {
  return ShellCommand{writeTool_, keyArguments(key) << value};
}

ShellCommand KioProxySettings::remove(const QString &key) const {
  return ShellCommand{writeTool_, keyArguments(key) << QStringLiteral("--delete")};
}

ShellCommand KioProxySettings::readKey(const QString &key) const {
  return ShellCommand{readTool_, keyArguments(key) << QStringLiteral("--default") << kUnset};
}

QCoro::Task<bool> KioProxySettings::apply(QList<ShellCommand> writes, QString what) {
  try {
    co_await runner_->runScript(std::move(writes));
  } catch (const ShellError &error) {
    ServiceLog::write(what + QStringLiteral(" failed: ") + QString::fromStdString(error.what()));
    co_return false;
  }
  try {
    const ShellCommand notice = reparseNotice();
    co_await runner_->run(notice);
  } catch (const ShellError &error) {
    ServiceLog::write(
        QStringLiteral("the KDE proxy settings are written, but running applications could not "
                       "be told (%1); they read them when they start")
            .arg(QString::fromStdString(error.what())));
  }
  co_return true;
}

QCoro::Task<bool> KioProxySettings::useProxy(QString host, int port) {
  QStringList exceptions;
  try {
    const ShellCommand readExceptions = readKey(kNoProxyFor);
    const ShellOutput current = co_await runner_->run(readExceptions);
    const QString printed = printedValue(current);
    if (printed != kUnset) exceptions = printed.split(QLatin1Char(','), Qt::SkipEmptyParts);
  } catch (const ShellError &error) {
    ServiceLog::write(QStringLiteral("setting KDE's proxy failed: ") +
                      QString::fromStdString(error.what()));
    co_return false;
  }
  for (QString &exception : exceptions) exception = exception.trimmed();
  for (const QString &loopback : kLoopback) {
    if (!exceptions.contains(loopback)) exceptions.append(loopback);
  }
  const QString server = QStringLiteral("http://%1 %2").arg(host).arg(port);
  QList<ShellCommand> writes{write(QStringLiteral("httpProxy"), server),
                             write(QStringLiteral("httpsProxy"), server),
                             write(kNoProxyFor, exceptions.join(QLatin1Char(','))),
                             write(QStringLiteral("ReversedException"), QStringLiteral("false")),
                             write(kProxyType, QStringLiteral("1"))};
  co_return co_await apply(std::move(writes), QStringLiteral("setting KDE's proxy"));
}

QCoro::Task<bool> KioProxySettings::usePac(QString url) {
  // The address first, so that the type switches to a complete setting.
  QList<ShellCommand> writes{write(QStringLiteral("Proxy Config Script"), url),
                             write(kProxyType, QStringLiteral("2"))};
  co_return co_await apply(std::move(writes), QStringLiteral("setting KDE's PAC address"));
}

QCoro::Task<bool> KioProxySettings::switchOff() {
  QList<ShellCommand> writes{write(kProxyType, QStringLiteral("0"))};
  co_return co_await apply(std::move(writes), QStringLiteral("switching KDE's proxy off"));
}

QCoro::Task<QJsonObject> KioProxySettings::read() {
  QList<ShellCommand> reads;
  for (const QString &key : kKeys) reads.append(readKey(key));
  const QList<ShellOutput> outputs = co_await runner_->runScript(reads);
  QJsonObject settings;
  for (qsizetype i = 0; i < kKeys.size(); ++i) {
    const QString value = printedValue(outputs.at(i));
    settings.insert(kKeys.at(i), value == kUnset ? QJsonValue() : QJsonValue(value));
  }
  co_return settings;
}

QCoro::Task<bool> KioProxySettings::restore(QJsonObject settings) {
  QList<ShellCommand> writes;
  for (const QString &key : kKeys) {
    if (!settings.contains(key)) continue;
    const QJsonValue value = settings.value(key);
    writes.append(value.isString() ? write(key, value.toString()) : remove(key));
  }
  co_return co_await apply(std::move(writes), QStringLiteral("restoring the KDE proxy settings"));
}
