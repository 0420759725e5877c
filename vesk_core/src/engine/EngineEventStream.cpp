#include "engine/EngineEventStream.h"

#include <QMetaObject>
#include <exception>

#include "engine/EnginePorts.h"
#include "engine/ReplyDecoder.h"

EngineEventStream::EngineEventStream(EnginePorts &ports, QString portName, Subscribe subscribe,
                                     QObject *parent)
    : QObject(parent),
      ports_(ports),
      portName_(std::move(portName)),
      subscribe_(std::move(subscribe)) {}

EngineEventStream::~EngineEventStream() {
  stop();
}

void EngineEventStream::start() {
  if (started_) return;
  started_ = true;
  port_ = ports_.open(portName_, [this](const QVariant &message) { receive(message); });
  try {
    subscribe_(port_);
  } catch (const std::exception &error) {
    stop();
    // Reported on the next turn of the event loop, so that listeners that
    // connect right after starting hear it.
    QMetaObject::invokeMethod(
        this, [this, text = QString::fromStdString(error.what())] { emit failed(text); },
        Qt::QueuedConnection);
  }
}

void EngineEventStream::stop() {
  if (port_ == 0) return;
  ports_.close(port_);
  port_ = 0;
}

void EngineEventStream::receive(const QVariant &message) {
  EventEntry entry;
  try {
    const ReplyDecoder::Reply reply = ReplyDecoder::decode(message);
    if (reply.action == ReplyDecoder::Action::endOfStream) {
      stop();
      emit finished();
      return;
    }
    entry = ReplyDecoder::decodeEvent(reply.payload);
  } catch (const std::exception &error) {
    stop();
    emit failed(QString::fromStdString(error.what()));
    return;
  }
  emit eventReceived(entry);
}
