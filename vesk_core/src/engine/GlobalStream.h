#pragma once

#include <QObject>
#include <memory>

#include "engine/EventEntry.h"

class EngineEventStream;

// The interface's one broadcast of engine events. Any number of listeners
// connect to eventReceived and disconnect independently; the engine stream
// is subscribed once, on the first request, and kept for the life of the
// process, also while nobody listens.
class GlobalStream : public QObject {
  Q_OBJECT

 public:
  // Created on first use; creating it creates the engine client.
  static GlobalStream &instance();

  // The broadcast; the first call subscribes to the engine's event stream.
  GlobalStream &globalStream();

 signals:
  void eventReceived(const EventEntry &entry);
  // The engine stream ended with an error; no further engine events come.
  void streamFailed(const QString &error);

 private:
  GlobalStream();

  std::unique_ptr<EngineEventStream> engineStream_;
};
