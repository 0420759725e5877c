#include "curl_client.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "temp_dir.h"

namespace vesk::web_server::testing {
namespace {

std::string read_file(const std::filesystem::path &path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Parses the last header block of a --dump-header file (earlier blocks are
// 1xx answers).
void parse_head(const std::string &dump, CurlAnswer &answer) {
  std::istringstream lines(dump);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.starts_with("HTTP/")) {
      answer.headers.clear();
      const auto space = line.find(' ');
      answer.protocol = line.substr(0, space);
      answer.status = std::stoi(line.substr(space + 1, 3));
    } else if (const auto colon = line.find(':'); colon != std::string::npos) {
      auto value = line.substr(colon + 1);
      value.erase(0, value.find_first_not_of(' '));
      answer.headers.emplace_back(lower(line.substr(0, colon)), value);
    }
  }
}

}  // namespace

std::optional<std::string> CurlAnswer::header(std::string_view name) const {
  for (const auto &[field, value] : headers) {
    if (field == name) return value;
  }
  return std::nullopt;
}

std::vector<std::string> CurlAnswer::headers_named(std::string_view name) const {
  std::vector<std::string> values;
  for (const auto &[field, value] : headers) {
    if (field == name) values.push_back(value);
  }
  return values;
}

CurlAnswer run_curl(const std::vector<std::string> &arguments) {
  test::TempDir directory;
  const auto head = directory.path() / "head";
  const auto body = directory.path() / "body";
  const auto error = directory.path() / "error";
  std::vector<std::string> command{"curl",        "--silent",   "--show-error", "--noproxy",
                                   "*",           "--max-time", "60",           "--dump-header",
                                   head.string(), "--output",   body.string()};
  command.insert(command.end(), arguments.begin(), arguments.end());

  // Everything the child needs is prepared before fork: only
  // async-signal-safe calls may run between fork and exec.
  std::vector<char *> argv;
  for (auto &part : command) argv.push_back(part.data());
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    const int error_fd = ::open(error.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(error_fd, STDERR_FILENO);
    ::execvp("curl", argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  CurlAnswer answer;
  answer.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  parse_head(read_file(head), answer);
  answer.body = read_file(body);
  answer.error = read_file(error);
  return answer;
}

}  // namespace vesk::web_server::testing
