#include "engine/PendingReply.h"

#include "engine/EnginePorts.h"

PendingReply::PendingReply(EnginePorts &ports, const QString &name) : ports_(ports) {
  port_ = ports_.open(name,
                      [message = message_](const QVariant &reply) mutable { message.set(reply); });
}

PendingReply::~PendingReply() {
  message_.abandon();
  ports_.close(port_);
}
