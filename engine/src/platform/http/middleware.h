#pragma once

#include "platform/http/handler.h"

namespace vesk::http {

// Cross-origin resource sharing for any origin, method and request header.
//
// A preflight (OPTIONS with Origin and Access-Control-Request-Method) is
// answered here without calling `next`: 200 with Access-Control-Allow-Origin
// set to the Origin, Access-Control-Allow-Methods to the requested method,
// Access-Control-Allow-Headers to the requested headers (when any),
// Access-Control-Max-Age 3600 and Vary: Origin. Any other request that
// carries an Origin gets Access-Control-Allow-Origin set to that origin (not
// "*") and "Origin" added to Vary on its answer. Credentials are never
// allowed.
Handler cors_layer(Handler next);

// Writes one information record per request to the engine log: client
// address, request line, status, response body size, Referer, User-Agent and
// the time the answer took. Cookies, authorization and bodies are never
// logged.
Handler access_log_layer(Handler next);

}  // namespace vesk::http
