#include "engine/ReplyDecoder.h"

#include <stdexcept>

#include "engine/BoundaryError.h"
#include "engine/EngineMessage.h"

namespace ReplyDecoder {
namespace {

[[noreturn]] void throwUnsupported(const QVariant &action, const QVariant &message) {
  throw std::runtime_error((QStringLiteral("Unsupported message, action=") +
                            EngineMessage::describe(action) + QStringLiteral(" raw=") +
                            EngineMessage::describe(message))
                               .toStdString());
}

QVariant elementOrNull(const QVariantList &list, qsizetype index) {
  return index < list.size() ? list.at(index) : QVariant();
}

}  // namespace

Reply decode(const QVariant &message) {
  const QVariantList list = message.toList();
  const QVariant action = elementOrNull(list, 0);
  if (message.typeId() != QMetaType::QVariantList || !EngineMessage::isInteger(action)) {
    throwUnsupported(action, message);
  }
  switch (action.toLongLong()) {
    case 0:
      return Reply{Action::success, elementOrNull(list, 1)};
    case 1:
      throw BoundaryError(elementOrNull(list, 1).toString(), elementOrNull(list, 2).toString(),
                          elementOrNull(list, 3));
    case 2:
      return Reply{Action::endOfStream, {}};
    default:
      throwUnsupported(action, message);
  }
}

EventEntry decodeEvent(const QVariant &payload) {
  const QVariantList pair = payload.toList();
  if (payload.typeId() != QMetaType::QVariantList || pair.size() != 2) {
    const qsizetype length = payload.typeId() == QMetaType::QVariantList ? pair.size() : 0;
    throw std::runtime_error(
        QStringLiteral("unexpected arr length: expect 2 but see %1").arg(length).toStdString());
  }
  if (!EngineMessage::isInteger(pair.at(0)) || pair.at(1).typeId() != QMetaType::QString) {
    throw std::runtime_error((QStringLiteral("unexpected event: expect [kind, message] but see ") +
                              EngineMessage::describe(payload))
                                 .toStdString());
  }
  return EventEntry{int(pair.at(0).toLongLong()), pair.at(1).toString()};
}

}  // namespace ReplyDecoder
