#include "model/DocumentNode.h"

#include <QJsonArray>
#include <QJsonObject>

DocumentNode DocumentNode::without(const QString &key) const {
  const Map *entries = asMap();
  if (entries == nullptr) return *this;
  Map kept;
  for (const Entry &entry : *entries) {
    if (entry.first != key) kept.append(entry);
  }
  return map(std::move(kept));
}

QJsonValue DocumentNode::toJson() const {
  if (const QString *value = asText()) return *value;
  if (const bool *value = asBool()) return *value;
  if (const List *elements = asList()) {
    QJsonArray array;
    for (const DocumentNode &element : *elements) array.append(element.toJson());
    return array;
  }
  if (const Map *entries = asMap()) {
    QJsonObject object;
    for (const Entry &entry : *entries) object.insert(entry.first, entry.second.toJson());
    return object;
  }
  return QJsonValue::Null;
}
