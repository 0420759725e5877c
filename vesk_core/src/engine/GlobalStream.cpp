#include "engine/GlobalStream.h"

#include "engine/EngineClient.h"
#include "engine/EngineEventStream.h"

GlobalStream &GlobalStream::instance() {
  static GlobalStream *stream = new GlobalStream();
  return *stream;
}

GlobalStream::GlobalStream() : engineStream_(EngineClient::instance().createLogStream()) {
  connect(engineStream_.get(), &EngineEventStream::eventReceived, this,
          &GlobalStream::eventReceived);
  connect(engineStream_.get(), &EngineEventStream::failed, this, &GlobalStream::streamFailed);
}

GlobalStream &GlobalStream::globalStream() {
  engineStream_->start();
  return *this;
}
