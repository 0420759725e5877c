#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vesk::test {

// A fresh private directory under the system's temporary folder, removed
// with everything in it when the object goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;

  const std::filesystem::path &path() const { return path_; }

  // The full path of `name` inside the directory; the file need not exist.
  std::string file(std::string_view name) const;

  // Writes `content` to `name` inside the directory (making the folders on
  // the way) and returns its full path.
  std::string write(std::string_view name, const std::string &content) const;

 private:
  std::filesystem::path path_;
};

}  // namespace vesk::test
