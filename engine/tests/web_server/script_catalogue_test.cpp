#include "web_server/script_catalogue.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "temp_dir.h"

namespace vesk::web_server {
namespace {

std::vector<std::string> pattern_texts(const ScriptCatalogue::Entry &entry) {
  std::vector<std::string> texts;
  for (const auto &pattern : entry.patterns) texts.push_back(pattern.text);
  return texts;
}

TEST(HandleScriptsTest, AnEmptyListGivesNoCatalogue) {
  EXPECT_FALSE(handle_scripts({}).has_value());
}

struct DeclarationCase {
  const char *name;
  std::string file_text;
  std::vector<std::string> expected_patterns;
};

void PrintTo(const DeclarationCase &c, std::ostream *os) {
  *os << c.name;
}

class ScriptDeclarationTest : public ::testing::TestWithParam<DeclarationCase> {};

TEST_P(ScriptDeclarationTest, CollectsTheValuesOfMatchAndIncludeLines) {
  const auto &c = GetParam();
  test::TempDir directory;
  const auto path = directory.write("a.js", c.file_text);
  const auto catalogue = handle_scripts({ScriptEntity{path}});
  ASSERT_TRUE(catalogue.has_value());
  if (c.expected_patterns.empty()) {
    EXPECT_TRUE(catalogue->empty());
    return;
  }
  ASSERT_EQ(catalogue->entries().size(), 1u);
  EXPECT_EQ(catalogue->entries()[0].script_path, path);
  EXPECT_EQ(pattern_texts(catalogue->entries()[0]), c.expected_patterns);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptDeclarationTest,
    ::testing::Values(DeclarationCase{"UserscriptHeader",
                                      "// ==UserScript==\n// @name x\n// @match https://a.com/*\n"
                                      "// @include https://b.com/x\n// @exclude https://c.com/\n",
                                      {"https://a.com/*", "https://b.com/x"}},
                      DeclarationCase{"CarriageReturnAndTrailingSpacesStay",
                                      "// @match https://a.com/ \r\n// @include\thttps://b.com\r\n",
                                      {"https://a.com/ \r", "https://b.com\r"}},
                      DeclarationCase{"WhitespaceUpToTheNextLineIsSkipped",
                                      "@match\n\n  https://a.com\n",
                                      {"https://a.com"}},
                      DeclarationCase{"NoDeclaration", "console.log('hi');\n", {}},
                      DeclarationCase{"KeywordInsideText",
                                      "x=1;/*@match   .*steam.*   */\n",
                                      {".*steam.*   */"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(HandleScriptsTest, TheSamePathTwiceSharesOneEntry) {
  test::TempDir directory;
  const auto a = directory.write("a.js", "// @match one\n");
  const auto b = directory.write("b.js", "// @match two\n");
  const auto catalogue = handle_scripts({ScriptEntity{a}, ScriptEntity{b}, ScriptEntity{a}});
  ASSERT_TRUE(catalogue.has_value());
  ASSERT_EQ(catalogue->entries().size(), 2u);
  EXPECT_EQ(catalogue->entries()[0].script_path, a);
  EXPECT_EQ(pattern_texts(catalogue->entries()[0]), (std::vector<std::string>{"one", "one"}));
  EXPECT_EQ(catalogue->entries()[1].script_path, b);
}

TEST(HandleScriptsTest, UnreadableOrNonUtf8FilesAreUnexpectedFailures) {
  test::TempDir directory;
  EXPECT_THROW(handle_scripts({ScriptEntity{(directory.path() / "absent.js").string()}}),
               std::runtime_error);
  const auto binary = directory.write("bin.js", "// @match a\xff\n");
  EXPECT_THROW(handle_scripts({ScriptEntity{binary}}), std::runtime_error);
}

ScriptCatalogue catalogue_of(
    std::vector<std::pair<std::string, std::vector<std::string>>> scripts) {
  ScriptCatalogue catalogue;
  for (auto &[path, patterns] : scripts) {
    for (auto &pattern : patterns) catalogue.add(path, pattern);
  }
  return catalogue;
}

struct SelectionCase {
  const char *name;
  std::vector<std::pair<std::string, std::vector<std::string>>> catalogue;
  std::string host;
  std::string path;
  std::vector<std::string> expected;
};

void PrintTo(const SelectionCase &c, std::ostream *os) {
  *os << c.name;
}

class ScriptSelectionTest : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(ScriptSelectionTest, ChoosesScriptsWhosePatternMatchesTheAddress) {
  const auto &c = GetParam();
  EXPECT_EQ(catalogue_of(c.catalogue).select(c.host, c.path), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptSelectionTest,
    ::testing::Values(
        SelectionCase{"GlobLikePatternMatchesTheHost",
                      {{"/s/a.js", {"https://store.example.com/*"}}},
                      "store.example.com",
                      "/app/10",
                      {"/s/a.js"}},
        SelectionCase{
            "MatchIsUnanchored", {{"/s/a.js", {"example"}}}, "store.example.com", "/", {"/s/a.js"}},
        SelectionCase{
            "MatchIsCaseSensitive", {{"/s/a.js", {"EXAMPLE"}}}, "store.example.com", "/", {}},
        SelectionCase{
            "CarriageReturnNeverMatches", {{"/s/a.js", {"https://a.com/\r"}}}, "a.com", "/", {}},
        SelectionCase{"InvalidPatternIsSkipped",
                      {{"/s/a.js", {"(unclosed", "a\\.com"}}},
                      "a.com",
                      "/",
                      {"/s/a.js"}},
        SelectionCase{"AnchoredPatternSeesTheWholeAddress",
                      {{"/s/a.js", {"^https://a\\.com/x$"}}, {"/t/b.js", {"^a\\.com"}}},
                      "a.com",
                      "/x",
                      {"/s/a.js"}},
        SelectionCase{"EachScriptOnceInCatalogueOrder",
                      {{"/s/b.js", {"a", "com"}}, {"/s/a.js", {"com"}}, {"/s/c.js", {"zzz"}}},
                      "a.com",
                      "/",
                      {"/s/b.js", "/s/a.js"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DescribeListTest, QuotesAndSeparatesItems) {
  EXPECT_EQ(describe_list({}), "[]");
  EXPECT_EQ(describe_list({"/a.js", "/b.js"}), "[\"/a.js\", \"/b.js\"]");
}

}  // namespace
}  // namespace vesk::web_server
