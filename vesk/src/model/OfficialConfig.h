#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// One domain of the official configuration. Only `host` and `target` are
// used: the domain to accelerate and its upstream address.
struct Data {
  std::optional<QString> name;
  std::optional<QString> port;
  std::optional<QString> path;
  std::optional<QString> host;
  std::optional<QString> type;
  std::optional<QString> target;
};

// One official script: its file name in the scripts directory, where to
// download it, its lower-case hexadecimal MD5, and whether it starts
// enabled.
struct ScriptsData {
  std::optional<QString> name;
  std::optional<QString> md5;
  std::optional<QString> filename;
  std::optional<QString> desc;
  std::optional<QString> url;
  std::optional<bool> defaultEnable;
};

// The official configuration as the configuration server publishes it.
struct Config {
  std::optional<QList<Data>> data;
  std::optional<QList<ScriptsData>> scripts;

  // Throws ConfigFormatError for a value of the wrong type anywhere.
  static Config fromJson(const QJsonObject &json);
};
