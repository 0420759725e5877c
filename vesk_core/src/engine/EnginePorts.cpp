#include "engine/EnginePorts.h"

#include <QMetaObject>
#include <atomic>

#include "engine/EngineMessage.h"

namespace {

std::atomic<EnginePorts *> livePorts{nullptr};

}  // namespace

EnginePorts &EnginePorts::instance() {
  static EnginePorts *ports = [] {
    auto *created = new EnginePorts();
    livePorts.store(created, std::memory_order_release);
    return created;
  }();
  return *ports;
}

qint64 EnginePorts::open(const QString &name, Handler handler) {
  const qint64 port = nextPort_++;
  ports_.emplace(port, Port{name, std::move(handler)});
  return port;
}

void EnginePorts::close(qint64 port) {
  ports_.erase(port);
}

QString EnginePorts::nameOf(qint64 port) const {
  const auto found = ports_.find(port);
  return found == ports_.end() ? QString() : found->second.name;
}

bool EnginePorts::post(int64_t port, vesk_value *message) noexcept {
  EnginePorts *ports = livePorts.load(std::memory_order_acquire);
  if (ports == nullptr) return false;
  try {
    QVariant copied = EngineMessage::copy(message);
    return QMetaObject::invokeMethod(
        ports, [ports, port, copied = std::move(copied)] { ports->deliver(port, copied); },
        Qt::QueuedConnection);
  } catch (...) {
    return false;
  }
}

void EnginePorts::deliver(qint64 port, const QVariant &message) {
  const auto found = ports_.find(port);
  if (found == ports_.end()) return;
  // The handler may close its own port or open others while it runs.
  Handler handler = found->second.handler;
  handler(message);
}
