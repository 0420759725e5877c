#include "web_server/file_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace vesk::web_server {
namespace {

FileContent failure(int error, const std::string &path) {
  return {std::nullopt, std::system_category().message(error) + " (" + path + ")"};
}

}  // namespace

FileContent read_whole_file(const std::string &path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return failure(errno, path);
  std::string bytes;
  char buffer[16384];
  for (;;) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count == 0) break;
    if (count < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      return failure(error, path);
    }
    bytes.append(buffer, static_cast<size_t>(count));
  }
  ::close(fd);
  return {std::move(bytes), {}};
}

}  // namespace vesk::web_server
