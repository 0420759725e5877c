#include "service/Settings.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>

#include "Infrastructure/HostsService.h"

namespace {

struct Source {
  QString variable;  // the environment variable
  QString key;       // the key in settings.json
};

const Source kConfigServer{QStringLiteral("VELKOR_CONFIG_SERVER"), QStringLiteral("configServer")};
const Source kLocalServiceHost{QStringLiteral("VELKOR_LOCAL_SERVICE_HOST"),
                               QStringLiteral("localServiceHost")};
const Source kVendorApi{QStringLiteral("VELKOR_VENDOR_API"), QStringLiteral("vendorApi")};
const Source kWebsite{QStringLiteral("VELKOR_WEBSITE"), QStringLiteral("website")};
const Source kHostsFile{QStringLiteral("VELKOR_HOSTS_FILE"), QStringLiteral("hostsFile")};
const Source kDynamicPorts{QStringLiteral("VELKOR_DYNAMIC_PORTS"), QStringLiteral("dynamicPorts")};

class Layers {
 public:
  Layers(const QProcessEnvironment &environment, QJsonObject file, QString filePath)
      : environment_(environment), file_(std::move(file)), filePath_(std::move(filePath)) {}

  // The strongest value of a setting and where it came from, or the default.
  std::pair<QString, QString> value(const Source &source, const QString &fallback) const {
    const QString fromEnvironment = environment_.value(source.variable);
    if (!fromEnvironment.isEmpty()) return {fromEnvironment, source.variable};
    const QJsonValue fromFile = file_.value(source.key);
    if (fromFile.isString())
      return {fromFile.toString(), filePath_ + QLatin1Char(':') + source.key};
    if (!fromFile.isUndefined() && !fromFile.isNull()) {
      throw SettingsError(QStringLiteral("%1: \"%2\" must be a text").arg(filePath_, source.key));
    }
    return {fallback, source.variable};
  }

  // A yes/no setting: 1/true/yes or 0/false/no, or a JSON boolean in the file.
  bool flag(const Source &source, bool fallback) const {
    if (file_.value(source.key).isBool() && environment_.value(source.variable).isEmpty()) {
      return file_.value(source.key).toBool();
    }
    const auto [text, origin] = value(source, QString());
    if (text.isEmpty()) return fallback;
    const QString word = text.trimmed().toLower();
    if (word == QLatin1String("1") || word == QLatin1String("true") ||
        word == QLatin1String("yes")) {
      return true;
    }
    if (word == QLatin1String("0") || word == QLatin1String("false") ||
        word == QLatin1String("no")) {
      return false;
    }
    throw SettingsError(QStringLiteral("%1 must be 1 or 0, not \"%2\"").arg(origin, text));
  }

 private:
  const QProcessEnvironment &environment_;
  QJsonObject file_;
  QString filePath_;
};

QJsonObject readSettingsFile(const QString &path) {
  QFile file(path);
  if (!file.exists()) return {};
  if (!file.open(QIODevice::ReadOnly)) {
    throw SettingsError(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
  }
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) {
    throw SettingsError(QStringLiteral("%1 is not a JSON object (%2); fix or remove the file")
                            .arg(path, error.error != QJsonParseError::NoError
                                           ? error.errorString()
                                           : QStringLiteral("found another JSON value")));
  }
  const QJsonObject object = document.object();
  const QStringList known{kConfigServer.key, kLocalServiceHost.key, kVendorApi.key,
                          kWebsite.key,      kHostsFile.key,        kDynamicPorts.key};
  for (const QString &key : object.keys()) {
    if (!known.contains(key)) {
      throw SettingsError(QStringLiteral("%1: unknown setting \"%2\"; the settings are %3")
                              .arg(path, key, known.join(QLatin1String(", "))));
    }
  }
  return object;
}

// An https:// address with a host, or empty.
QUrl httpsAddress(const std::pair<QString, QString> &setting) {
  const auto &[text, origin] = setting;
  if (text.isEmpty()) return {};
  const QUrl url(text, QUrl::StrictMode);
  if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
    throw SettingsError(
        QStringLiteral("%1 must be an https:// address such as https://config.example.com, not "
                       "\"%2\"")
            .arg(origin, text));
  }
  return url;
}

QString hostName(const std::pair<QString, QString> &setting) {
  const auto &[text, origin] = setting;
  static const QRegularExpression kHostName(
      QStringLiteral("^(?=.{1,253}$)[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?"
                     "(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*$"));
  if (!kHostName.match(text).hasMatch()) {
    throw SettingsError(QStringLiteral("%1 must be a host name such as %2, not \"%3\"")
                            .arg(origin, QLatin1String(Settings::kDefaultLocalServiceHost), text));
  }
  return text;
}

}  // namespace

Settings Settings::load(const QProcessEnvironment &environment,
                        const QString &defaultProjectDirectory) {
  Settings settings;
  const QString projectDirectory = environment.value(QStringLiteral("VELKOR_PROJECT_DIR"));
  settings.projectDirectory = QDir::cleanPath(
      projectDirectory.isEmpty() ? defaultProjectDirectory : QDir(projectDirectory).absolutePath());
  const QString filePath = QDir(settings.projectDirectory).filePath(QLatin1String(kFileName));
  const Layers layers(environment, readSettingsFile(filePath), filePath);
  settings.configServer = httpsAddress(layers.value(kConfigServer, QString()));
  settings.localServiceHost =
      hostName(layers.value(kLocalServiceHost, QLatin1String(kDefaultLocalServiceHost)));
  settings.vendorApi = httpsAddress(layers.value(kVendorApi, QString()));
  QString website = httpsAddress(layers.value(kWebsite, QString())).toString();
  while (website.endsWith(QLatin1Char('/'))) website.chop(1);
  settings.website = website;
  settings.hostsFile =
      layers.value(kHostsFile, HostsService::defaultHostsPath(currentOs(), environment)).first;
  settings.dynamicPorts = layers.flag(kDynamicPorts, false);
  settings.desktop = desktopKindOf(environment.value(QStringLiteral("XDG_CURRENT_DESKTOP")));
  return settings;
}

void Settings::shareWithEngine() const {
  qputenv("VELKOR_LOCAL_SERVICE_HOST", localServiceHost.toUtf8());
}
