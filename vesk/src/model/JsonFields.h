#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>
#include <stdexcept>

// A value of the wrong type in a configuration document.
class ConfigFormatError : public std::runtime_error {
 public:
  explicit ConfigFormatError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// Typed reads of optional fields: an absent or null field gives nothing, a
// field of another type throws ConfigFormatError naming where it is.
namespace JsonFields {

std::optional<QString> text(const QJsonObject &object, const QString &key, const QString &where);
std::optional<bool> boolean(const QJsonObject &object, const QString &key, const QString &where);
std::optional<QJsonArray> array(const QJsonObject &object, const QString &key,
                                const QString &where);
std::optional<QJsonObject> object(const QJsonObject &object, const QString &key,
                                  const QString &where);
// An array element that must be an object.
QJsonObject elementObject(const QJsonValue &element, const QString &where);

// A list of objects, each read by `read(object, where)`; absent or null
// gives nothing.
template <class T, class Read>
std::optional<QList<T>> list(const QJsonObject &json, const QString &key, Read read) {
  const auto elements = array(json, key, QString());
  if (!elements) return std::nullopt;
  QList<T> values;
  for (qsizetype i = 0; i < elements->size(); ++i) {
    const QString where = QStringLiteral("%1[%2]").arg(key).arg(i);
    values.append(read(elementObject(elements->at(i), where), where));
  }
  return values;
}

}  // namespace JsonFields
