#pragma once

#include <string>
#include <string_view>

#include "core/op_result.h"

namespace vesk::certificate {

// Who may read a written file.
enum class FileAccess {
  kDefault,    // created with the process's default permissions
  kOwnerOnly,  // mode 0600, also when the file already existed with wider permissions
};

// The text of an operating-system error as the interface shows it, e.g.
// "No such file or directory (os error 2)".
std::string os_error_text(int error_number);

// Replaces the file at `path` with `content`, creating it when missing (its
// directory is not created). A failure is returned as the OS error text.
core::OpResult write_pem_file(const std::string &path, std::string_view content, FileAccess access);

// The whole content of the file at `path`; `role` names the file in the error.
// Throws CertificateError when the file cannot be read.
std::string read_pem_file(const std::string &path, std::string_view role);

}  // namespace vesk::certificate
