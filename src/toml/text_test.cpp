#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "toml/toml.h"

namespace vellmark::toml {
namespace {

TEST(ReadString, BasicAndLiteral) {
  struct Case {
    std::string text, want, rest;
  } cases[] = {
      {R"("a\"b" = 1)", "a\"b", " = 1"},
      {R"("\\\n\r\t")", "\\\n\r\t", ""},
      {R"('a\b' x)", "a\\b", " x"},
      {R"('say "hi"')", "say \"hi\"", ""},
      {R"("")", "", ""},
  };
  for (const Case& c : cases) {
    auto r = readString(c.text);
    ASSERT_TRUE(r) << c.text << ": " << r.error().message();
    EXPECT_EQ(r->text, c.want);
    EXPECT_EQ(r->rest, c.rest);
  }
  struct Bad {
    std::string text, want;
  } bad[] = {
      {"", "no value"},
      {"x", "expected a quoted string"},
      {R"("\u0041")", "unsupported escape \\u"},
      {"\"open", "unterminated string"},
      {"\"ends\\", "unterminated string"},
      {"'open", "unterminated string"},
      {"\"two\nlines\"", "unterminated string"},
      {"'two\r\nlines'", "unterminated string"},
      {"\"escaped\\\nbreak\"", "unterminated string"},
      {"\"\xC0\xAF\"", "string is not valid UTF-8"},
  };
  for (const Bad& b : bad) {
    auto r = readString(b.text);
    ASSERT_FALSE(r) << b.text;
    EXPECT_EQ(r.error().message(), b.want);
  }
}

TEST(ContinueList, JoinsLinesUntilTheBracketsClose) {
  std::vector<std::string_view> lines = {"key = [1, # c", "", "  'a]', # more", "  2 ] # end\n",
                                         "after = 3"};
  ListRead r = continueList("[1, # c", lines, 0);
  EXPECT_TRUE(r.closed);
  EXPECT_EQ(r.last, 3u);
  EXPECT_EQ(r.value, "[1, 'a]', 2 ]");
  EXPECT_EQ(r.rest, " # end\n");

  ListRead one = continueList("[1, 2]  # c\n", lines, 4);
  EXPECT_TRUE(one.closed);
  EXPECT_EQ(one.last, 4u);
  EXPECT_EQ(one.rest, "  # c\n");

  ListRead str = continueList("\"x\" # c\r\n", lines, 4);
  EXPECT_EQ(str.rest, " # c\r\n");
  // Without a closing bracket or quote, the rest follows the last text.
  ListRead num = continueList("5  # c\n", lines, 4);
  EXPECT_EQ(num.value, "5");
  EXPECT_EQ(num.rest, "  # c\n");

  ListRead open = continueList("[1,", lines, 3);
  EXPECT_FALSE(open.closed);
  EXPECT_EQ(open.last, 4u);
}

TEST(OnlyComment, AcceptsBlanksAndComments) {
  for (std::string_view ok : {"", "  \t\r\n", " # x", "#"}) EXPECT_TRUE(onlyComment(ok)) << ok;
  auto r = onlyComment("  x y # z ");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "unexpected text \"x y # z\" after the value");
}

TEST(FileError, TakesTheLineFromTheReadersErrors) {
  auto parsed = parseTOMLWith("a = 1\na = 2\n", false, false);
  ASSERT_FALSE(parsed);
  Error e = fileError("mods/x/mod.toml", parsed.error());
  EXPECT_EQ(e.message(), "mods/x/mod.toml:2: a is given twice");
  const ItemFileError* f = e.as<ItemFileError>();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->File, "mods/x/mod.toml");
  EXPECT_EQ(f->Line, 2);
  EXPECT_EQ(f->Msg, "a is given twice");

  struct Case {
    std::string text;
    std::int64_t line;
    std::string msg, full;
  } cases[] = {
      {"file is larger than 65536 bytes", 0, "file is larger than 65536 bytes",
       "f.toml: file is larger than 65536 bytes"},
      {"line 12:   x: no value  ", 12, "x: no value", "f.toml:12: x: no value"},
      {"line x: odd", 0, "line x: odd", "f.toml: line x: odd"},
      {"lines 3: odd", 0, "lines 3: odd", "f.toml: lines 3: odd"},
      {"line 0: zero", 0, "zero", "f.toml: zero"},
  };
  for (const Case& c : cases) {
    Error g = fileError("f.toml", Error(c.text));
    const ItemFileError* p = g.as<ItemFileError>();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Line, c.line) << c.text;
    EXPECT_EQ(p->Msg, c.msg);
    EXPECT_EQ(g.message(), c.full);
  }
  // Found inside a wrapping error by its type.
  Error outer = errs::wrap(itemFileError("s.toml", 4, "bad"), "loading");
  ASSERT_NE(outer.as<ItemFileError>(), nullptr);
  EXPECT_EQ(outer.as<ItemFileError>()->Line, 4);
}

}  // namespace
}  // namespace vellmark::toml
