#pragma once

#include <re2/re2.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "web_server/script_entity.h"

namespace vesk::web_server {

// The URL patterns that each user script declares with "@match" or
// "@include". Built once when the web service starts and read-only after that,
// so the patterns are compiled once and shared by every request worker.
class ScriptCatalogue {
 public:
  struct Pattern {
    std::string text;
    // Null when the text is not a valid regular expression; such a pattern
    // never selects its script.
    std::shared_ptr<const re2::RE2> regex;
  };
  struct Entry {
    std::string script_path;
    std::vector<Pattern> patterns;
  };

  // Appends `pattern` to the list of `script_path`, creating the entry at its
  // first pattern. Entries keep the order of their first pattern.
  void add(const std::string &script_path, std::string pattern);

  const std::vector<Entry> &entries() const { return entries_; }
  bool empty() const { return entries_.empty(); }

  // The scripts that a page at "https://" + host + path should load, in
  // catalogue order: a script is chosen when any of its patterns matches
  // anywhere in that address.
  std::vector<std::string> select(std::string_view host, std::string_view path) const;

  // The catalogue in map form, for the log: {"path": ["pattern", ...], ...}.
  std::string describe() const;

 private:
  std::vector<Entry> entries_;
};

// Reads every script file and collects the values of its "@match" and
// "@include" lines. None for an empty list. Throws std::runtime_error when a
// file cannot be read or is not UTF-8 text.
std::optional<ScriptCatalogue> handle_scripts(const std::vector<ScriptEntity> &scripts);

// Renders texts as ["a", "b"] for the log.
std::string describe_list(const std::vector<std::string> &texts);

}  // namespace vesk::web_server
