#include "model/YamlReader.h"

#include <yaml-cpp/yaml.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include "model/JsonFields.h"

namespace YamlReader {
namespace {

QJsonValue plainScalar(const QString &text) {
  static const QRegularExpression nullPattern(QStringLiteral("^(~|null|Null|NULL|)$"));
  static const QRegularExpression truePattern(QStringLiteral("^(true|True|TRUE)$"));
  static const QRegularExpression falsePattern(QStringLiteral("^(false|False|FALSE)$"));
  static const QRegularExpression integerPattern(
      QStringLiteral("^[-+]?([0-9]+|0o[0-7]+|0x[0-9a-fA-F]+)$"));
  static const QRegularExpression floatPattern(
      QStringLiteral("^([-+]?(\\.[0-9]+|[0-9]+(\\.[0-9]*)?)([eE][-+]?[0-9]+)?|[-+]?\\.(inf|Inf|INF)"
                     "|\\.(nan|NaN|NAN))$"));
  if (nullPattern.match(text).hasMatch()) return QJsonValue::Null;
  if (truePattern.match(text).hasMatch()) return true;
  if (falsePattern.match(text).hasMatch()) return false;
  if (integerPattern.match(text).hasMatch()) {
    bool ok = false;
    QString digits = text;
    if (digits.startsWith(QLatin1String("0o"))) digits = digits.mid(2);
    const qlonglong value =
        text.startsWith(QLatin1String("0o")) ? digits.toLongLong(&ok, 8) : text.toLongLong(&ok, 0);
    if (ok) return double(value);
  }
  if (floatPattern.match(text).hasMatch()) {
    if (text.endsWith(QLatin1String("nan"), Qt::CaseInsensitive)) return qQNaN();
    if (text.endsWith(QLatin1String("inf"), Qt::CaseInsensitive)) {
      return text.startsWith(QLatin1Char('-')) ? -qInf() : qInf();
    }
    return text.toDouble();
  }
  return text;
}

QJsonValue toJson(const YAML::Node &node) {
  switch (node.Type()) {
    case YAML::NodeType::Null:
    case YAML::NodeType::Undefined:
      return QJsonValue::Null;
    case YAML::NodeType::Scalar: {
      const QString text = QString::fromStdString(node.Scalar());
      // A plain scalar is tagged "?", a quoted or block one "!".
      return node.Tag() == "?" ? plainScalar(text) : QJsonValue(text);
    }
    case YAML::NodeType::Sequence: {
      QJsonArray array;
      for (const YAML::Node &element : node) array.append(toJson(element));
      return array;
    }
    case YAML::NodeType::Map: {
      QJsonObject object;
      for (const auto &entry : node) {
        object.insert(QString::fromStdString(entry.first.as<std::string>()), toJson(entry.second));
      }
      return object;
    }
  }
  return QJsonValue::Null;
}

}  // namespace

QJsonValue read(const QByteArray &yaml) {
  try {
    return toJson(YAML::Load(yaml.toStdString()));
  } catch (const YAML::Exception &error) {
    throw ConfigFormatError(QString::fromStdString(error.what()));
  }
}

}  // namespace YamlReader
