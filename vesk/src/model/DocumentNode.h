#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>
#include <utility>
#include <variant>

// A JSON-like value whose objects keep their keys in insertion order, so
// that a record is written with its fields in a fixed order.
class DocumentNode {
 public:
  using Entry = std::pair<QString, DocumentNode>;
  using List = QList<DocumentNode>;
  using Map = QList<Entry>;

  DocumentNode() = default;  // null
  static DocumentNode text(QString value) { return DocumentNode(std::move(value)); }
  static DocumentNode list(List elements) { return DocumentNode(std::move(elements)); }
  static DocumentNode map(Map entries) { return DocumentNode(std::move(entries)); }
  static DocumentNode boolean(bool value) { return DocumentNode(value); }

  bool isNull() const { return std::holds_alternative<std::monostate>(value_); }
  const QString *asText() const { return std::get_if<QString>(&value_); }
  const bool *asBool() const { return std::get_if<bool>(&value_); }
  const List *asList() const { return std::get_if<List>(&value_); }
  const Map *asMap() const { return std::get_if<Map>(&value_); }

  // A map without the entry `key`; any other node unchanged.
  DocumentNode without(const QString &key) const;
  QJsonValue toJson() const;

 private:
  template <class T>
  explicit DocumentNode(T value) : value_(std::move(value)) {}

  std::variant<std::monostate, QString, bool, List, Map> value_;
};
