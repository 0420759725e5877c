#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vesk::web_server::testing {

// What curl received: the final answer's status, header fields (names in
// lower case, in order) and body bytes.
struct CurlAnswer {
  int exit_code = -1;
  int status = 0;
  std::string protocol;  // "HTTP/1.1" or "HTTP/2"
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string error;  // curl's own complaint, when it failed

  std::optional<std::string> header(std::string_view name) const;
  std::vector<std::string> headers_named(std::string_view name) const;
};

// Runs curl with `arguments` (the URL among them), never through a proxy,
// without decompressing, and parses what it received.
CurlAnswer run_curl(const std::vector<std::string> &arguments);

}  // namespace vesk::web_server::testing
