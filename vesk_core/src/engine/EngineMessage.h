#pragma once

#include <QString>
#include <QVariant>

struct vesk_value;

// Messages that the engine posts, held as interface values: null, bool,
// qint64, QString and QVariantList of these.
namespace EngineMessage {

// A deep copy of a message that the engine only lends for the duration of
// the post call. A null pointer copies as null.
QVariant copy(const vesk_value *message);

// The message as one line, lists in brackets with ", " between elements and
// texts unquoted, e.g. "[1, RESULT_ERROR, no such file, null]".
QString describe(const QVariant &message);

// Whether a value is a whole number as the engine sends them.
bool isInteger(const QVariant &value);

}  // namespace EngineMessage
