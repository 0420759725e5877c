#include "web_server/page_injector.h"

#include <gtest/gtest.h>

namespace vesk::web_server {
namespace {

constexpr std::string_view kHost = "local.test";

std::string tag(std::string_view name) {
  return "<script type=\"text/javascript\" src=\"https://local.test/script/" + std::string(name) +
         "\" ></script> ";
}

TEST(ScriptTagTest, IsTheExactElementText) {
  EXPECT_EQ(script_tag(kHost, "a b\".js"),
            "<script type=\"text/javascript\" src=\"https://local.test/script/a b\".js\" "
            "></script> ");
}

struct ComponentCase {
  std::string path;
  std::optional<std::string_view> expected;
};

void PrintTo(const ComponentCase &c, std::ostream *os) {
  *os << c.path;
}

class FinalComponentTest : public ::testing::TestWithParam<ComponentCase> {};

TEST_P(FinalComponentTest, TakesTheLastNameOfThePath) {
  EXPECT_EQ(final_component(GetParam().path), GetParam().expected) << GetParam().path;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FinalComponentTest,
    ::testing::Values(ComponentCase{"/a/b/c.js", "c.js"}, ComponentCase{"c.js", "c.js"},
                      ComponentCase{"/a/b/", "b"}, ComponentCase{"/a/b/.", "b"},
                      ComponentCase{"/a/..", std::nullopt}, ComponentCase{"/", std::nullopt},
                      ComponentCase{"", std::nullopt}));

struct RewriteCase {
  const char *name;
  std::string html;
  std::vector<std::string> scripts;
  std::string expected;
};

void PrintTo(const RewriteCase &c, std::ostream *os) {
  *os << c.name;
}

class PageRewriteTest : public ::testing::TestWithParam<RewriteCase> {};

TEST_P(PageRewriteTest, PutsTheTagsAfterTheFirstBodySpan) {
  const auto &c = GetParam();
  EXPECT_EQ(inject_script_tags(c.html, c.scripts, kHost), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PageRewriteTest,
    ::testing::Values(RewriteCase{"BodyWithAttributes",
                                  "<html><body class=\"x\">hi</body></html>",
                                  {"/scripts/one.js"},
                                  "<html><body class=\"x\">hi</body>" + tag("base.js") +
                                      tag("one.js") + " </html>"},
                      RewriteCase{"SeveralScriptsInOrderAcrossLines",
                                  "<body>\nline1\nline2\n</body>",
                                  {"/a/x.js", "/b/y.js", "/"},
                                  "<body>\nline1\nline2\n</body>" + tag("base.js") + tag("x.js") +
                                      tag("y.js") + " "},
                      RewriteCase{"OnlyTheFirstClosingBodyTag",
                                  "<body>a</body>b</body>",
                                  {"/x.js"},
                                  "<body>a</body>" + tag("base.js") + tag("x.js") + " b</body>"},
                      RewriteCase{
                          "UpperCaseBodyIsNotFound", "<BODY>a</BODY>", {"/x.js"}, "<BODY>a</BODY>"},
                      RewriteCase{"NoBody", "<html>plain</html>", {"/x.js"}, "<html>plain</html>"}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vesk::web_server
