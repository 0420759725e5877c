// Time to make the root CA and a server certificate, files included.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "certificate/certificate_manager.h"

namespace {

using vesk::certificate::VESKCertificateManager;

// A scratch directory for one benchmark run, removed afterwards.
class ScratchDir {
 public:
  ScratchDir()
      : root_(std::filesystem::temp_directory_path() /
              ("vesk-cert-bench-" + std::to_string(::getpid()) + "-" +
               std::to_string(std::random_device{}()))) {
    std::filesystem::create_directories(root_);
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  std::string path(const char *name) const { return (root_ / name).string(); }

 private:
  std::filesystem::path root_;
};

void require(const vesk::core::OpResult &result) {
  if (!result.ok()) {
    throw std::runtime_error(result.error());
  }
}

// The host list of a typical configuration.
std::vector<std::string> proxied_hosts(int count) {
  std::vector<std::string> hosts;
  for (int index = 0; index < count; ++index) {
    hosts.push_back("host" + std::to_string(index) + ".steamcommunity.com");
  }
  return hosts;
}

void BM_GenerateCaFile(benchmark::State &state) {
  const ScratchDir dir;
  const VESKCertificateManager manager;
  for (auto _ : state) {
    require(manager.generate_ca_file(dir.path("root_crt.crt"), dir.path("root_key.key")));
  }
}
BENCHMARK(BM_GenerateCaFile)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_GenerateServerFile(benchmark::State &state) {
  const ScratchDir dir;
  const VESKCertificateManager manager;
  require(manager.generate_ca_file(dir.path("root_crt.crt"), dir.path("root_key.key")));
  const std::vector<std::string> hosts = proxied_hosts(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    require(manager.generate_server_file(dir.path("server_crt.crt"), dir.path("server_key.key"),
                                         hosts, dir.path("root_crt.crt"),
                                         dir.path("root_key.key")));
  }
}
BENCHMARK(BM_GenerateServerFile)->Arg(0)->Arg(40)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
