// The command-line front end, run as a user runs it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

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
  while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe)) outcome.output.append(buffer.data(), n);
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
  const auto server = engine("server-cert " + dir_.string() + " steamcommunity.com '*.steampowered.com'");
  ASSERT_EQ(server.status, 0) << server.output;

  const auto verify = run("openssl verify -CAfile " + (dir_ / "root_crt.crt").string() + " " +
                          (dir_ / "server_crt.crt").string());
  EXPECT_EQ(verify.status, 0) << verify.output;
  const auto names = run("openssl x509 -noout -ext subjectAltName -in " + (dir_ / "server_crt.crt").string());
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

}  // namespace
