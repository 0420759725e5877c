#include "engine/PendingReply.h"

#include "engine/EnginePorts.h"

PendingReply::PendingReply(EnginePorts &ports, const QString &name) : ports_(ports) {
  port_ = ports_.open(name, [state = state_](const QVariant &message) {
    if (state->message) return;  // a single-use port takes the first message only
    state->message = message;
    if (auto waiter = std::exchange(state->waiter, {})) waiter.resume();
  });
}

PendingReply::~PendingReply() {
  state_->waiter = {};
  ports_.close(port_);
}
