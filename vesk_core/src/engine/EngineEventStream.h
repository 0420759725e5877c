#pragma once

#include <QObject>
#include <QString>
#include <functional>

#include "engine/EventEntry.h"

class EnginePorts;

// The engine's event stream: one long-lived port that the engine posts
// events to. It subscribes when started; it ends when the engine closes it
// (finished) or posts something that is not an event (failed), and then
// closes its port.
class EngineEventStream : public QObject {
  Q_OBJECT

 public:
  using Subscribe = std::function<void(qint64 port)>;

  // `subscribe` asks the engine to post to the given port.
  EngineEventStream(EnginePorts &ports, QString portName, Subscribe subscribe,
                    QObject *parent = nullptr);
  ~EngineEventStream() override;

  // Opens the port and subscribes; a second call does nothing. When
  // subscribing fails (the engine lacks the entry point), the stream ends
  // with `failed` on the next turn of the event loop.
  void start();
  bool isRunning() const { return port_ != 0; }

 signals:
  void eventReceived(const EventEntry &entry);
  void finished();
  void failed(const QString &error);

 private:
  void receive(const QVariant &message);
  void stop();

  EnginePorts &ports_;
  QString portName_;
  Subscribe subscribe_;
  qint64 port_ = 0;
  bool started_ = false;
};
