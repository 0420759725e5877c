#include "model/JsonFields.h"

namespace JsonFields {
namespace {

QString typeName(const QJsonValue &value) {
  switch (value.type()) {
    case QJsonValue::Bool:
      return QStringLiteral("a boolean");
    case QJsonValue::Double:
      return QStringLiteral("a number");
    case QJsonValue::String:
      return QStringLiteral("a text");
    case QJsonValue::Array:
      return QStringLiteral("a list");
    case QJsonValue::Object:
      return QStringLiteral("an object");
    default:
      return QStringLiteral("nothing");
  }
}

[[noreturn]] void wrongType(const QString &where, const QString &expected,
                            const QJsonValue &found) {
  throw ConfigFormatError(
      QStringLiteral("%1 must be %2, found %3").arg(where, expected, typeName(found)));
}

QString field(const QString &where, const QString &key) {
  return where.isEmpty() ? key : where + QLatin1Char('.') + key;
}

}  // namespace

std::optional<QString> text(const QJsonObject &object, const QString &key, const QString &where) {
  const QJsonValue value = object.value(key);
  if (value.isNull() || value.isUndefined()) return std::nullopt;
  if (!value.isString()) wrongType(field(where, key), QStringLiteral("a text"), value);
  return value.toString();
}

std::optional<bool> boolean(const QJsonObject &object, const QString &key, const QString &where) {
  const QJsonValue value = object.value(key);
  if (value.isNull() || value.isUndefined()) return std::nullopt;
  if (!value.isBool()) wrongType(field(where, key), QStringLiteral("a boolean"), value);
  return value.toBool();
}

std::optional<QJsonArray> array(const QJsonObject &object, const QString &key,
                                const QString &where) {
  const QJsonValue value = object.value(key);
  if (value.isNull() || value.isUndefined()) return std::nullopt;
  if (!value.isArray()) wrongType(field(where, key), QStringLiteral("a list"), value);
  return value.toArray();
}

std::optional<QJsonObject> object(const QJsonObject &object, const QString &key,
                                  const QString &where) {
  const QJsonValue value = object.value(key);
  if (value.isNull() || value.isUndefined()) return std::nullopt;
  if (!value.isObject()) wrongType(field(where, key), QStringLiteral("an object"), value);
  return value.toObject();
}

QJsonObject elementObject(const QJsonValue &element, const QString &where) {
  if (!element.isObject()) wrongType(where, QStringLiteral("an object"), element);
  return element.toObject();
}

}  // namespace JsonFields
