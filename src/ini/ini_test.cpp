#include "ini/ini.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vellmark::ini {
namespace {

std::string get(const File& f, std::string_view section, std::string_view key) {
  std::string v;
  if (!f.Get(section, key, &v)) return "<missing>";
  return v;
}

TEST(Parse, ClassifiesLinesAndReportsProblems) {
  Parsed p = Parse(
      "top = 1\n"
      "[]\n"
      "[mods] extra\n"
      "[ mods ]\n"
      "; comment\n"
      "# another\n"
      "=lead\n"
      "just words\n"
      "a = b = c\n"
      "empty =\n"
      "quoted = \"x\" ; not a comment\n"
      "[ ]\n"
      "hidden = yes\n");
  const File& f = p.file;
  ASSERT_EQ(f.lines.size(), 13u);
  EXPECT_EQ(p.problems, (std::vector<Problem>{
                            {2, "[]"}, {3, "[mods] extra"}, {7, "=lead"}, {8, "just words"}}));
  EXPECT_EQ(f.lines[1].kind, lineOther);
  EXPECT_EQ(f.lines[3].kind, lineSection);
  EXPECT_EQ(f.lines[3].section, "mods");
  EXPECT_EQ(f.lines[11].kind, lineSection);
  EXPECT_EQ(f.lines[11].section, "");
  EXPECT_EQ(get(f, "", "top"), "1");
  EXPECT_EQ(get(f, "MODS", "a"), "b = c");
  EXPECT_EQ(get(f, "mods", "empty"), "");
  EXPECT_EQ(get(f, "mods", "quoted"), "\"x\" ; not a comment");
  // The empty name always means the part before the first header, never "[ ]".
  EXPECT_EQ(get(f, "", "hidden"), "<missing>");
  EXPECT_EQ(get(f, "mods", "hidden"), "<missing>");
}

TEST(Parse, LineEndsAndByteOrderMark) {
  struct Case {
    const char* text;
    const char* eol;
    std::size_t lines;
  } cases[] = {
      {"[a]\r\nk=v\nx=y\n", "\r\n", 3},
      {"[a]\nk=v\r\nx=y\r\n", "\n", 3},
      {"\xEF\xBB\xBF[a]\r\nk=v\r\nx=y", "\r\n", 3},
      {"[a]", "\n", 1},
      {"", "\n", 0},
      {"\n", "\n", 1},
      {"[a]\n\n", "\n", 2},
  };
  for (const Case& c : cases) {
    Parsed p = Parse(std::string_view(c.text));
    EXPECT_EQ(p.file.eol, c.eol) << c.text;
    EXPECT_EQ(p.file.lines.size(), c.lines) << c.text;
    EXPECT_TRUE(p.problems.empty()) << c.text;
  }
  Parsed bom = Parse(std::string_view("\xEF\xBB\xBF[a]\r\nk=v\r\n"));
  EXPECT_EQ(bom.file.lines[0].raw, "[a]");
  EXPECT_EQ(bom.file.lines[1].raw, "k=v");
  EXPECT_EQ(get(bom.file, "a", "k"), "v");
}

TEST(File, FirstSectionAndFirstKeyWin) {
  Parsed p = Parse(
      "[mods]\n"
      "dir = first\n"
      "# a comment does not end the section\n"
      "Dir = second\n"
      "[other]\n"
      "[Mods]\n"
      "enabled = x\n");
  EXPECT_EQ(get(p.file, "mods", "DIR"), "first");
  EXPECT_EQ(get(p.file, "mods", "enabled"), "<missing>");
  EXPECT_EQ(p.file.find("nowhere", "dir"), -1);
  EXPECT_EQ(p.file.find("mods", "dir"), 1);
  Span s = p.file.span("other");
  EXPECT_TRUE(s.found);
  EXPECT_EQ(s.first, s.end);
  EXPECT_FALSE(p.file.span("absent").found);
}

TEST(File, KeysKeepFirstSpellingAndOrder) {
  Parsed p = Parse(
      "[Bases]\n"
      "Main = /games/one\n"
      "second = /games/two\n"
      "main = /games/three\n"
      "bad line\n"
      "third =\n");
  EXPECT_EQ(p.file.Keys("bases"), (std::vector<std::string>{"Main", "second", "third"}));
  EXPECT_TRUE(p.file.Keys("absent").empty());
  EXPECT_EQ(get(p.file, "bases", "MAIN"), "/games/one");
}

TEST(File, SectionNamesFoldUnicodeCase) {
  Parsed p = Parse("[Моды]\nключ = значение\n");
  EXPECT_EQ(get(p.file, "моды", "КЛЮЧ"), "значение");
}

}  // namespace
}  // namespace vellmark::ini
