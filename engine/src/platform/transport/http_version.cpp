#include "platform/transport/http_version.h"

namespace vesk::transport {

const char *version_text(HttpVersion version) {
  switch (version) {
    case HttpVersion::http_1_0:
      return "HTTP/1.0";
    case HttpVersion::http_1_1:
      return "HTTP/1.1";
    case HttpVersion::http_2:
      return "HTTP/2.0";
  }
  return "HTTP/?";
}

}  // namespace vesk::transport
