#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <unordered_map>

struct vesk_value;

// The interface's ports: numbers that the engine posts replies and events
// to. The engine posts from its own threads through `post`, which copies the
// message and hands it to this object's thread (the interface's event loop),
// where the port's handler receives it. A message for a closed port is
// dropped.
class EnginePorts : public QObject {
  Q_OBJECT

 public:
  using Handler = std::function<void(const QVariant &message)>;

  // Created on first use, on the interface thread; lives for the process,
  // because the engine may post until the process ends.
  static EnginePorts &instance();

  // Opens a port; `name` starts with the descriptor of the call it serves.
  qint64 open(const QString &name, Handler handler);
  void close(qint64 port);
  bool isOpen(qint64 port) const { return ports_.contains(port); }
  QString nameOf(qint64 port) const;

  // The post function registered with the engine. Never throws.
  static bool post(int64_t port, vesk_value *message) noexcept;

 private:
  explicit EnginePorts(QObject *parent = nullptr) : QObject(parent) {}
  void deliver(qint64 port, const QVariant &message);

  struct Port {
    QString name;
    Handler handler;
  };
  qint64 nextPort_ = 1;
  std::unordered_map<qint64, Port> ports_;
};
