#include "engine/EngineMessage.h"

#include <QStringList>

#include "vesk_engine.h"

namespace EngineMessage {

QVariant copy(const vesk_value *message) {
  if (message == nullptr) return {};
  switch (message->type) {
    case VESK_BOOL:
      return QVariant(message->value.as_bool);
    case VESK_INT64:
      return QVariant(qint64(message->value.as_int64));
    case VESK_STRING:
      return QVariant(QString::fromUtf8(message->value.as_string));
    case VESK_LIST: {
      QVariantList list;
      const auto length = message->value.as_list.length;
      list.reserve(length);
      for (intptr_t i = 0; i < length; ++i) list.append(copy(message->value.as_list.values[i]));
      return list;
    }
    default:
      return {};
  }
}

QString describe(const QVariant &message) {
  if (message.isNull()) return QStringLiteral("null");
  if (message.typeId() == QMetaType::QVariantList) {
    QStringList parts;
    for (const QVariant &element : message.toList()) parts.append(describe(element));
    return QLatin1Char('[') + parts.join(QLatin1String(", ")) + QLatin1Char(']');
  }
  if (message.typeId() == QMetaType::Bool) {
    return message.toBool() ? QStringLiteral("true") : QStringLiteral("false");
  }
  return message.toString();
}

bool isInteger(const QVariant &value) {
  return value.typeId() == QMetaType::LongLong;
}

}  // namespace EngineMessage
