#pragma once

#include <string>

namespace vesk::core {

// Engine settings, read once from the environment on first use.
struct Settings {
  // The host name under which the browser reaches the web service's own
  // content (welcome text, script route). VELKOR_LOCAL_SERVICE_HOST; by
  // default "velkor.test": a reserved top-level domain that nobody can own
  // and that browsers send through a PAC or system proxy like any other
  // name. A "localhost" name would not do: Chromium resolves those itself
  // and never proxies them, so injected scripts would not load in the proxy
  // modes.
  std::string local_service_host;
  // The address the web service listens on. VELKOR_LISTEN_ADDRESS; loopback by
  // default so the forwarder is not offered to the whole network.
  std::string listen_address;
};

const Settings &settings();

}  // namespace vesk::core
