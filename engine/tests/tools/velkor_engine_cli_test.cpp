// The command-line front end, run as a user runs it.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status;
  std::string output;  // standard output and standard error together
};

Outcome run(const std::string &command) {
  Outcome outcome{-1, ""};
  FILE *pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return outcome;
  std::array<char, 4096> buffer;
  while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe))
    outcome.output.append(buffer.data(), n);
  const int raw = pclose(pipe);
  outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return outcome;
}

class VelkorEngineCli : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("velkor-cli-" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  Outcome engine(const std::string &arguments) {
    return run(std::string(VELKOR_ENGINE_BINARY) + " " + arguments);
  }

  fs::path dir_;
};

TEST_F(VelkorEngineCli, MakesAChainThatOpensslVerifies) {
  const auto ca = engine("ca " + dir_.string());
  ASSERT_EQ(ca.status, 0) << ca.output;
  const auto server =
      engine("server-cert " + dir_.string() + " steamcommunity.com '*.steampowered.com'");
  ASSERT_EQ(server.status, 0) << server.output;

  const auto verify = run("openssl verify -CAfile " + (dir_ / "root_crt.crt").string() + " " +
                          (dir_ / "server_crt.crt").string());
  EXPECT_EQ(verify.status, 0) << verify.output;
  const auto names =
      run("openssl x509 -noout -ext subjectAltName -in " + (dir_ / "server_crt.crt").string());
  EXPECT_NE(names.output.find("DNS:*.steampowered.com"), std::string::npos) << names.output;

  for (const char *key : {"root.key", "server.key"}) {
    struct stat info {};
    ASSERT_EQ(stat((dir_ / key).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600) << key;
  }
}

TEST_F(VelkorEngineCli, ExplainsFailuresAndUsage) {
  const auto no_ca = engine("server-cert " + dir_.string() + " a.com");
  EXPECT_EQ(no_ca.status, 1);
  EXPECT_NE(no_ca.output.find("make them with 'ca'"), std::string::npos) << no_ca.output;
  EXPECT_FALSE(fs::exists(dir_ / "server_crt.crt"));

  const auto missing_dir = engine("ca " + (dir_ / "absent").string());
  EXPECT_EQ(missing_dir.status, 1);
  EXPECT_NE(missing_dir.output.find("No such file or directory"), std::string::npos)
      << missing_dir.output;

  EXPECT_EQ(engine("").status, 2);
  EXPECT_EQ(engine("frobnicate").status, 2);
  EXPECT_EQ(engine("--help").status, 0);
}

// A listening socket on 127.0.0.1 that never accepts: connections wait in
// its backlog, and a request sent there is never answered.
class SilentListener {
 public:
  SilentListener() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd_, reinterpret_cast<sockaddr *>(&address), length);
    ::listen(fd_, 16);
    ::getsockname(fd_, reinterpret_cast<sockaddr *>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~SilentListener() { ::close(fd_); }
  int port() const { return port_; }

 private:
  int fd_;
  int port_ = 0;
};

// `serve` as a child process whose output the test reads.
class ServeProcess {
 public:
  explicit ServeProcess(const std::vector<std::string> &arguments) {
    int out[2];
    if (::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      ::dup2(out[1], STDERR_FILENO);
      ::close(out[0]);
      std::vector<char *> argv{const_cast<char *>(VELKOR_ENGINE_BINARY)};
      for (const auto &argument : arguments) argv.push_back(const_cast<char *>(argument.c_str()));
      argv.push_back(nullptr);
      ::execv(VELKOR_ENGINE_BINARY, argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    output_fd_ = out[0];
  }
  ~ServeProcess() {
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (output_fd_ >= 0) ::close(output_fd_);
  }

  // Reads the output until `text` appears (at most `limit`); what was read.
  std::string read_until(const std::string &text, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (output_.find(text) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd poll_fd{output_fd_, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&poll_fd, 1, static_cast<int>(left.count())) <= 0) break;
      char buffer[4096];
      const ssize_t n = ::read(output_fd_, buffer, sizeof buffer);
      if (n <= 0) break;
      output_.append(buffer, static_cast<std::size_t>(n));
    }
    return output_;
  }

  void signal(int number) { ::kill(pid_, number); }

  // The exit status, or -1 when the process did not exit within `limit`.
  int exit_status_within(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
  int output_fd_ = -1;
  std::string output_;
  bool exited_ = false;
};

// The first Ctrl-C lets a request in progress finish (here it never
// would); the second ends the process at once, with the status of a
// process that SIGINT killed.
TEST_F(VelkorEngineCli, ASecondCtrlCStopsAtOnce) {
  ASSERT_EQ(engine("ca " + dir_.string()).status, 0);
  ASSERT_EQ(engine("server-cert " + dir_.string() + " slow.test").status, 0);
  SilentListener upstream;
  ServeProcess serve({"serve", "--dynamic", "--cert", (dir_ / "server_crt.crt").string(), "--key",
                      (dir_ / "server.key").string(), "--proxy",
                      "slow.test=http://127.0.0.1:" + std::to_string(upstream.port()) + "/"});
  const std::string started = serve.read_until("Server started:", std::chrono::seconds(20));
  const auto at = started.find("Server started:");
  ASSERT_NE(at, std::string::npos) << started;
  const int http_port = std::stoi(started.substr(at + 15));
  // Events reach the terminal as "[kind] text" lines.
  EXPECT_NE(serve.read_until("\n[1] Server started:", std::chrono::seconds(10))
                .find("\n[1] Server started:" + std::to_string(http_port) + ","),
            std::string::npos);

  const int client = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(http_port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
  const std::string request = "GET / HTTP/1.1\r\nHost: slow.test\r\n\r\n";
  ::send(client, request.data(), request.size(), MSG_NOSIGNAL);
  serve.read_until("target_url", std::chrono::seconds(10));  // the request is in progress

  serve.signal(SIGINT);
  serve.read_until("a second Ctrl-C", std::chrono::seconds(10));
  serve.signal(SIGINT);
  EXPECT_EQ(serve.exit_status_within(std::chrono::seconds(10)), 128 + SIGINT);
  ::close(client);
}

}  // namespace
