#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Text forms of optional values and lists, as log lines show them: an absent
// value is "null", a list is "[a, b]".
namespace TextForm {

inline QString of(const std::optional<QString> &value) {
  return value ? *value : QStringLiteral("null");
}

inline QString of(const QStringList &values) {
  return QLatin1Char('[') + values.join(QLatin1String(", ")) + QLatin1Char(']');
}

template <class T>
QString of(const QList<T> &values) {
  QStringList parts;
  for (const T &value : values) parts.append(value.toString());
  return of(parts);
}

template <class T>
QString of(const std::optional<T> &value) {
  if (!value) return QStringLiteral("null");
  if constexpr (requires { value->toString(); }) {
    return value->toString();
  } else {
    return of(*value);
  }
}

}  // namespace TextForm
