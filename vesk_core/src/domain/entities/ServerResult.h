#pragma once

#include <QString>

#include "domain/enum/RunStatus.h"

// The outcome of one server start: the engine's event message about it.
struct ServerResult {
  ServerStatus status = ServerStatus::error;
  QString payload;
  WebType webType = WebType::webProxy;

  // The web service's plain-HTTP port from "Server started:<http>,<https>",
  // or the empty text.
  QString webProxyPort() const;
  // The intercepting proxy's port from "Server started:<port>", or the
  // empty text.
  QString mitmProxyPort() const;
  QString toString() const;
};
