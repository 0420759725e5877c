#include "certificate/pem_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "certificate/certificate_error.h"

namespace vesk::certificate {
namespace {

// Owns a file descriptor; closing reports the error a delayed write may cause.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor &) = delete;
  FileDescriptor &operator=(const FileDescriptor &) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }

  // Returns 0 or the errno of close().
  int close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

core::OpResult os_failure(int error_number) {
  return core::OpResult::failure(os_error_text(error_number));
}

// For a private key the mode is narrowed before the old content is cut, so the
// new key is never readable by others, whatever the file's earlier mode was.
int open_for_replacement(const std::string &path, FileAccess access) {
  if (access == FileAccess::kDefault) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  }
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    return fd;
  }
  if (::fchmod(fd, 0600) != 0 || ::ftruncate(fd, 0) != 0) {
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return -1;
  }
  return fd;
}

}  // namespace

std::string os_error_text(int error_number) {
  return std::error_code(error_number, std::system_category()).message() + " (os error " +
         std::to_string(error_number) + ")";
}

core::OpResult write_pem_file(const std::string &path, std::string_view content,
                              FileAccess access) {
  FileDescriptor file(open_for_replacement(path, access));
  if (!file.valid()) {
    return os_failure(errno);
  }
  while (!content.empty()) {
    const ssize_t written = ::write(file.get(), content.data(), content.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return os_failure(errno);
    }
    content.remove_prefix(static_cast<std::size_t>(written));
  }
  if (const int error_number = file.close(); error_number != 0) {
    return os_failure(error_number);
  }
  return core::OpResult::success();
}

std::string read_pem_file(const std::string &path, std::string_view role) {
  const auto failure = [&](int error_number) {
    return CertificateError("cannot read the " + std::string(role) + " file " + path + ": " +
                            os_error_text(error_number));
  };
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.valid()) {
    throw failure(errno);
  }
  std::string content;
  char buffer[8192];
  for (;;) {
    const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
    if (count == 0) {
      return content;
    }
    if (count < 0) {
      if (errno == EINTR) {
        continue;
      }
      throw failure(errno);
    }
    content.append(buffer, static_cast<std::size_t>(count));
  }
}

}  // namespace vesk::certificate
