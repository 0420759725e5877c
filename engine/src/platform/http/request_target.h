#pragma once

#include "platform/http/request.h"

namespace vesk::http {

// Fills request.path, request.query and (for an absolute-form or CONNECT
// target) request.authority from request.target. Returns false when the
// target is neither origin-form, absolute-form, authority-form (CONNECT
// only) nor "*".
bool parse_request_target(Request &request);

}  // namespace vesk::http
