#include "web_server/proxy_pac.h"

#include <gtest/gtest.h>

#include "temp_dir.h"

namespace vesk::web_server {
namespace {

struct PacCase {
  const char *name;
  std::string proxy_address;
  std::vector<std::string> hosts;
  std::string expected;
};

void PrintTo(const PacCase &c, std::ostream *os) {
  *os << c.name;
}

class CreateProxyPacTest : public ::testing::TestWithParam<PacCase> {};

TEST_P(CreateProxyPacTest, BuildsTheScriptByteForByte) {
  const auto &c = GetParam();
  EXPECT_EQ(create_proxy_pac(c.proxy_address, c.hosts), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CreateProxyPacTest,
    ::testing::Values(PacCase{"PlainAndBarJoinedHosts",
                              "127.0.0.1:41234",
                              {"steamcommunity.com", "store.steampowered.com|api.steampowered.com"},
                              "function FindProxyForURL(url, host){\n"
                              "    var pac = 'PROXY 127.0.0.1:41234';\n"
                              "    if (shExpMatch(host, 'steamcommunity.com')) return pac;\n"
                              "    if (shExpMatch(host, 'store.steampowered.com')) return pac;\n"
                              "    if (shExpMatch(host, 'api.steampowered.com')) return pac;\n"
                              "    return 'DIRECT';\n"
                              "}"},
                      PacCase{"NoHosts",
                              "127.0.0.1:8080",
                              {},
                              "function FindProxyForURL(url, host){\n"
                              "    var pac = 'PROXY 127.0.0.1:8080';\n"
                              "    return 'DIRECT';\n"
                              "}"},
                      PacCase{"StarsAreCutAway",
                              "127.0.0.1:1",
                              {"*.example.com", "*|**|", "a*b"},
                              "function FindProxyForURL(url, host){\n"
                              "    var pac = 'PROXY 127.0.0.1:1';\n"
                              "    if (shExpMatch(host, '.example.com')) return pac;\n"
                              "    if (shExpMatch(host, 'a')) return pac;\n"
                              "    if (shExpMatch(host, 'b')) return pac;\n"
                              "    return 'DIRECT';\n"
                              "}"},
                      PacCase{"PortTextIsKeptUnchanged",
                              "127.0.0.1:5000\n",
                              {"x"},
                              "function FindProxyForURL(url, host){\n"
                              "    var pac = 'PROXY 127.0.0.1:5000\n';\n"
                              "    if (shExpMatch(host, 'x')) return pac;\n"
                              "    return 'DIRECT';\n"
                              "}"}),
    [](const auto &info) { return std::string(info.param.name); });

class PortFileTest : public ::testing::Test {
 protected:
  test::TempDir directory_;
};

TEST_F(PortFileTest, ReadsTheWholeContentUnchanged) {
  const auto read = read_port_file(directory_.write("port", "41234\n"));
  ASSERT_TRUE(read.port.has_value()) << read.error;
  EXPECT_EQ(*read.port, "41234\n");
}

TEST_F(PortFileTest, AMissingFileGivesTheSystemsReason) {
  const auto read = read_port_file((directory_.path() / "absent").string());
  EXPECT_FALSE(read.port.has_value());
  EXPECT_NE(read.error.find("No such file or directory"), std::string::npos) << read.error;
}

TEST_F(PortFileTest, ContentThatIsNotUtf8IsRejected) {
  const auto read = read_port_file(directory_.write("port", "41\xff"));
  EXPECT_FALSE(read.port.has_value());
  EXPECT_NE(read.error.find("UTF-8"), std::string::npos) << read.error;
}

}  // namespace
}  // namespace vesk::web_server
