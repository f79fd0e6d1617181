#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "toml/toml.h"

namespace vellmark::toml {
namespace {

// Splits after every line feed, each line keeping its own.
std::vector<std::string> linesOf(std::string_view text) {
  std::vector<std::string> out;
  while (!text.empty()) {
    std::size_t nl = text.find('\n');
    std::size_t n = nl == std::string_view::npos ? text.size() : nl + 1;
    out.emplace_back(text.substr(0, n));
    text.remove_prefix(n);
  }
  return out;
}

std::string join(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l;
  return s;
}

TEST(RewritePair, ReplacesOnlyTheValue) {
  struct Case {
    std::string text;
    std::size_t index, column;
    std::string value, want;
    std::size_t last;
  } cases[] = {
      {"version  =   \"1.0\"   # bump me\r\n", 0, 0, "\"1.1\"",
       "version  =   \"1.1\"   # bump me\r\n", 0},
      {"a = 1\nb = 2\n", 1, 0, "30", "a = 1\nb = 30\n", 1},
      {"last = true", 0, 0, "false", "last = false", 0},
      // A value that means the same keeps its author's form.
      {"tags = \"x\" # one\n", 0, 0, "[\"x\"]", "tags = \"x\" # one\n", 0},
      {"n = 007\n", 0, 0, "7", "n = 007\n", 0},
      // The column steps over an "=" inside a quoted key.
      {"\"a=b\" = \"old\"\n", 0, 5, "\"new\"", "\"a=b\" = \"new\"\n", 0},
      {"\xEF\xBB\xBFk = 1\n", 0, 0, "2", "\xEF\xBB\xBFk = 2\n", 0},
      // A changed multi-line array goes on one line; the closing comment stays.
      {"x = 0\nlist = [ 1, # first\n\n  2 ] # after\ny = 1\n", 1, 0, "[3]",
       "x = 0\nlist = [3] # after\ny = 1\n", 3},
      // An unchanged one is left byte for byte.
      {"list = [ \"a\", # first\n  \"b\" ]\n", 0, 0, "[\"a\", \"b\"]",
       "list = [ \"a\", # first\n  \"b\" ]\n", 1},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = linesOf(c.text);
    std::size_t count = lines.size();
    auto r = rewritePair(lines, c.index, c.column, c.value);
    ASSERT_TRUE(r) << c.text << ": " << r.error().message();
    EXPECT_EQ(*r, c.last) << c.text;
    EXPECT_EQ(lines.size(), count);
    EXPECT_EQ(join(lines), c.want) << c.text;
  }
}

TEST(RewritePair, MultiLineArrayEmptiesItsOtherLines) {
  std::vector<std::string> lines = linesOf("list = [1,\n2,\n3]\nz = 0\n");
  auto r = rewritePair(lines, 0, 0, "[]");
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, 2u);
  EXPECT_EQ(lines[0], "list = []\n");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[3], "z = 0\n");
}

TEST(RewritePair, RefusalsLeaveTheLinesUntouched) {
  struct Case {
    std::string text;
    std::size_t index, column;
    std::string value, want;
  } cases[] = {
      {"no assignment\n", 0, 0, "1", "missing assignment"},
      {"a = 1\n", 0, 3, "1", "missing assignment"},
      {"a = 1\n", 4, 0, "1", "missing assignment"},
      {"list = [1,\n2\n", 0, 0, "[1]", "list: the array is not closed"},
      {"a = @\n", 0, 0, "1", "a: cannot read the value \"@\""},
      {"a = 1 x\n", 0, 0, "2", "a: unexpected text \"x\" after the value"},
      {"a = 1\n", 0, 0, "1.5", "a: new value: only decimal integers are supported"},
      {"a = 1\n", 0, 0, "", "a: new value: no value"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = linesOf(c.text);
    std::vector<std::string> before = lines;
    auto r = rewritePair(lines, c.index, c.column, c.value);
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error().message(), c.want) << c.text;
    EXPECT_EQ(lines, before);
  }
}

TEST(RewritePair, ResultReadsBack) {
  const std::string text = "[t]\nname = 'old' # keep\nn = 1\n";
  std::vector<std::string> lines = linesOf(text);
  ASSERT_TRUE(rewritePair(lines, 1, 0, "\"new \\\"one\\\"\""));
  auto t = parseTOMLWith(join(lines), false, false);
  ASSERT_TRUE(t) << t.error().message();
  EXPECT_EQ((*t)[1].pairs[0].val.str, "new \"one\"");
  EXPECT_EQ(lines[1], "name = \"new \\\"one\\\"\" # keep\n");
}

}  // namespace
}  // namespace vellmark::toml
