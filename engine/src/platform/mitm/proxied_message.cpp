#include "platform/mitm/proxied_message.h"

namespace vesk::mitm {

const char *kind_name(WebSocketMessage::Kind kind) {
  switch (kind) {
    case WebSocketMessage::Kind::text:
      return "Text";
    case WebSocketMessage::Kind::binary:
      return "Binary";
    case WebSocketMessage::Kind::ping:
      return "Ping";
    case WebSocketMessage::Kind::pong:
      return "Pong";
    case WebSocketMessage::Kind::close:
      return "Close";
  }
  return "Unknown";
}

}  // namespace vesk::mitm
