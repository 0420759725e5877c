#include "model/OfficialConfig.h"

#include "model/JsonFields.h"

Config Config::fromJson(const QJsonObject &json) {
  using JsonFields::text;
  Config config;
  config.data = JsonFields::list<Data>(json, QStringLiteral("data"),
                                       [](const QJsonObject &entry, const QString &where) {
                                         return Data{text(entry, QStringLiteral("name"), where),
                                                     text(entry, QStringLiteral("port"), where),
                                                     text(entry, QStringLiteral("path"), where),
                                                     text(entry, QStringLiteral("host"), where),
                                                     text(entry, QStringLiteral("type"), where),
                                                     text(entry, QStringLiteral("target"), where)};
                                       });
  config.scripts = JsonFields::list<ScriptsData>(
      json, QStringLiteral("scripts"), [](const QJsonObject &entry, const QString &where) {
        return ScriptsData{text(entry, QStringLiteral("name"), where),
                           text(entry, QStringLiteral("md5"), where),
                           text(entry, QStringLiteral("filename"), where),
                           text(entry, QStringLiteral("desc"), where),
                           text(entry, QStringLiteral("url"), where),
                           JsonFields::boolean(entry, QStringLiteral("default_enable"), where)};
      });
  return config;
}
