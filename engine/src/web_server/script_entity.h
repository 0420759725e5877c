#pragma once

#include <string>

namespace vesk::web_server {

// One user script file on disk.
struct ScriptEntity {
  std::string script_path;

  bool operator==(const ScriptEntity &) const = default;
};

}  // namespace vesk::web_server
