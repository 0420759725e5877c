#pragma once

// The two byte streams the servers and the origin client speak over, toward
// either side.
#include "platform/transport/plain_stream.h"
#include "platform/transport/tls_stream.h"
