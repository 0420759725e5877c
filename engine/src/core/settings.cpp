#include "core/settings.h"

#include <cstdlib>

namespace vesk::core {
namespace {

std::string from_environment(const char *name, const char *fallback) {
  const char *value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : fallback;
}

}  // namespace

const Settings &settings() {
  static const Settings loaded{
      .local_service_host = from_environment("VELKOR_LOCAL_SERVICE_HOST", "velkor.test"),
      .listen_address = from_environment("VELKOR_LISTEN_ADDRESS", "127.0.0.1"),
  };
  return loaded;
}

}  // namespace vesk::core
