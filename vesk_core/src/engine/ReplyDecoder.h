#pragma once

#include <QVariant>

#include "engine/EventEntry.h"

// Reads the messages that the engine posts to a port.
namespace ReplyDecoder {

enum class Action { success, endOfStream };

struct Reply {
  Action action;
  QVariant payload;  // the result of a success; null otherwise
};

// Action 0 is a success with its payload, 2 the end of a stream. Action 1
// throws the BoundaryError it carries; anything else throws
// std::runtime_error "Unsupported message, action=<code> raw=<message>".
Reply decode(const QVariant &message);

// The payload of a stream item: [kind, message]. Any other length throws
// std::runtime_error "unexpected arr length: expect 2 but see <length>".
EventEntry decodeEvent(const QVariant &payload);

}  // namespace ReplyDecoder
