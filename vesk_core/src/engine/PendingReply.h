#pragma once

#include <QString>
#include <QVariant>

#include "Infrastructure/utils/Pending.h"

class EnginePorts;

// A single-use reply port: `co_await reply.arrival()` gives the first
// message that the engine posts to `reply.port()`; later messages are
// ignored. The port closes when this object goes away.
class PendingReply {
 public:
  PendingReply(EnginePorts &ports, const QString &name);
  ~PendingReply();
  PendingReply(const PendingReply &) = delete;
  PendingReply &operator=(const PendingReply &) = delete;

  qint64 port() const { return port_; }
  Pending<QVariant>::Awaiter arrival() const { return message_.wait(); }

 private:
  EnginePorts &ports_;
  Pending<QVariant> message_;
  qint64 port_;
};
