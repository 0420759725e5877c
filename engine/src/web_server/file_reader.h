#pragma once

#include <optional>
#include <string>

namespace vesk::web_server {

// A whole file's bytes, or the system's description of why it could not be read.
struct FileContent {
  std::optional<std::string> bytes;
  std::string error;
};

FileContent read_whole_file(const std::string &path);

}  // namespace vesk::web_server
