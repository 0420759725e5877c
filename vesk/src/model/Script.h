#pragma once

#include <QString>
#include <optional>

// One script to inject. Only the path is kept in files; the name, the
// description and whether it is enabled are filled in at run time.
struct Script {
  std::optional<QString> path;
  std::optional<QString> name;
  std::optional<QString> desc;
  std::optional<bool> enable;

  // Two scripts are the same script when their paths are equal.
  bool operator==(const Script &other) const { return path == other.path; }
  QString toString() const;
};
