#pragma once

#include "platform/http/response.h"

namespace vesk::http {

// Applies the framework's framing rules (see Response) to a handler's
// answer before it is sent: drops the handler's framing and
// connection-level fields, sets Content-Length, and empties the body when
// none may be sent. Returns whether a body is to be sent.
bool frame_response(Response &response, bool head_request, bool http2);

}  // namespace vesk::http
