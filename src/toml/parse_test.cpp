#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toml/toml.h"

namespace vellmark::toml {
namespace {

std::vector<TomlTable> mustParse(const std::string& text, bool arrays = true, bool quoted = true) {
  auto r = parseTOMLWith(text, arrays, quoted);
  EXPECT_TRUE(r) << r.error().message();
  return r ? *r : std::vector<TomlTable>{};
}

std::string refusal(const std::string& text, bool arrays = true, bool quoted = true) {
  auto r = parseTOMLWith(text, arrays, quoted);
  EXPECT_FALSE(r) << text;
  return r ? "" : r.error().message();
}

TEST(ParseTOMLWith, EmptyAndCommentOnlyFilesGiveTheRootTableAlone) {
  for (const std::string text : {"", "\n\n", "# one\n  # two\r\n\t\n"}) {
    auto tables = mustParse(text);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].name, "");
    EXPECT_EQ(tables[0].line, 0);
    EXPECT_FALSE(tables[0].array);
    EXPECT_TRUE(tables[0].pairs.empty());
  }
}

TEST(ParseTOMLWith, TablesPairsAndLines) {
  const std::string text =
      "top = 1\n"
      "\n"
      "[ first ]  # opens first\n"
      "a = \"x\" # note\n"
      "b-c_d = true\n"
      "[[item]]\n"
      "a = 2\n"
      "[[item]]\n"
      "a = 3\n"
      "[other]\n"
      "top = 'again'\n";
  auto t = mustParse(text);
  ASSERT_EQ(t.size(), 5u);
  EXPECT_EQ(t[0].pairs.size(), 1u);
  EXPECT_EQ(t[0].pairs[0].key, "top");
  EXPECT_EQ(t[0].pairs[0].val.num, 1);
  EXPECT_EQ(t[1].name, "first");
  EXPECT_EQ(t[1].line, 3);
  ASSERT_EQ(t[1].pairs.size(), 2u);
  EXPECT_EQ(t[1].pairs[0].val.str, "x");
  EXPECT_EQ(t[1].pairs[0].line, 4);
  EXPECT_EQ(t[1].pairs[0].last, 4);
  EXPECT_EQ(t[1].pairs[1].key, "b-c_d");
  EXPECT_EQ(t[2].name, "item");
  EXPECT_TRUE(t[2].array);
  EXPECT_EQ(t[2].line, 6);
  EXPECT_EQ(t[2].pairs[0].val.num, 2);
  EXPECT_EQ(t[3].name, "item");
  EXPECT_EQ(t[3].pairs[0].val.num, 3);
  EXPECT_EQ(t[4].name, "other");
  EXPECT_FALSE(t[4].array);
  EXPECT_EQ(t[4].pairs[0].val.str, "again");
}

TEST(ParseTOMLWith, ByteOrderMarkAndCarriageReturnsChangeNothing) {
  const std::string plain = "a = 1\n\n[t]\nb = \"x\"\n";
  const std::string dressed =
      "\xEF\xBB\xBF"
      "a = 1\r\n\r\n[t]\r\nb = \"x\"\r\n";
  auto p = mustParse(plain, false, false);
  auto d = mustParse(dressed, false, false);
  ASSERT_EQ(p.size(), 2u);
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].pairs[0].key, "a");
  EXPECT_EQ(d[1].line, p[1].line);
  EXPECT_EQ(d[1].pairs[0].line, 4);
  EXPECT_EQ(d[1].pairs[0].val.str, "x");
  // The mark is not taken away from a later line's numbering either.
  EXPECT_EQ(refusal("\xEF\xBB\xBF\n\nbad"), "line 3: expected key = value");
}

TEST(ParseTOMLWith, MultiLineArrays) {
  const std::string text =
      "list = [ 1, # first\n"
      "\n"
      "  # a comment between elements\n"
      "  \"two, ] # not a close\", [3,\n"
      "  4] ] # after\n"
      "next = [5,\n"
      "]\n"
      "one = [6] # same line\n";
  auto t = mustParse(text);
  ASSERT_EQ(t[0].pairs.size(), 3u);
  const TomlPair& p = t[0].pairs[0];
  EXPECT_EQ(p.key, "list");
  EXPECT_EQ(p.line, 1);
  EXPECT_EQ(p.last, 5);
  ASSERT_EQ(p.val.list.size(), 3u);
  EXPECT_EQ(p.val.list[1].str, "two, ] # not a close");
  EXPECT_EQ(p.val.list[2].list.size(), 2u);
  EXPECT_EQ(t[0].pairs[1].line, 6);
  EXPECT_EQ(t[0].pairs[1].last, 7);
  EXPECT_EQ(t[0].pairs[2].line, 8);
  EXPECT_EQ(t[0].pairs[2].last, 8);

  EXPECT_EQ(refusal("a = 1\nlist = [1,\n2,\n# c\n"), "line 2: list: the array is not closed");
  // The fault lies on a later line but the refusal names the key's line.
  EXPECT_EQ(refusal("list = [1,\n2 x]\n"), "line 1: list: expected ',' or ']' in the array");
  EXPECT_EQ(refusal("list = [1,\n2] x\n"), "line 1: list: unexpected text \"x\" after the value");
  // A string never runs on to the next line, also inside a multi-line array.
  EXPECT_EQ(refusal("x = ['a\nb', 3] # c ]\n]\n"), "line 1: x: unterminated string");
  // Lines inside the array are not read as keys or headers.
  auto t2 = mustParse("a = [\n[1],\n]\n[t]\n");
  EXPECT_EQ(t2.size(), 2u);
}

TEST(ParseTOMLWith, SizeCapFollowsTheOptions) {
  auto padded = [](std::size_t n) {
    std::string s = "a = 1\n";
    s.resize(n, '#');  // the tail is one long comment line
    return s;
  };
  EXPECT_TRUE(parseTOMLWith(padded(kSmallCap), false, false));
  EXPECT_EQ(parseTOMLWith(padded(kSmallCap + 1), false, false).error().message(),
            "file is larger than 65536 bytes");
  for (auto [arrays, quoted] : {std::pair{true, false}, {false, true}, {true, true}}) {
    EXPECT_TRUE(parseTOMLWith(padded(kLargeCap), arrays, quoted));
    EXPECT_EQ(parseTOMLWith(padded(kLargeCap + 1), arrays, quoted).error().message(),
              "file is larger than 1048576 bytes");
  }
}

TEST(ParseTOMLWith, QuotedKeysOnlyWhenAllowed) {
  const std::string text = "\"a key = with . dots\" = \"v\"\n'lit\\eral' = 'w'\nbare = 1\n";
  auto t = mustParse(text, false, true);
  ASSERT_EQ(t[0].pairs.size(), 3u);
  EXPECT_EQ(t[0].pairs[0].key, "a key = with . dots");
  EXPECT_EQ(t[0].pairs[0].val.str, "v");
  EXPECT_EQ(t[0].pairs[1].key, "lit\\eral");
  EXPECT_EQ(refusal(text, true, false), "line 1: \"\\\"a key\" is not a plain key");
  EXPECT_EQ(refusal("\"novalue\"\n", true, false), "line 1: expected key = value");
  EXPECT_EQ(refusal("\"novalue\"\n", false, true), "line 1: expected key = value");
  EXPECT_EQ(refusal("\"\" = \"x\"\n", false, true), "line 1: the key is empty");
  EXPECT_EQ(refusal("\"k\\x\" = 1\n", false, true), "line 1: unsupported escape \\x");
  EXPECT_EQ(refusal("\"open = 1\n", false, true), "line 1: unterminated string");
  // The same key quoted and bare is one key.
  EXPECT_EQ(refusal("k = 1\n\"k\" = 2\n", false, true), "line 2: k is given twice");
}

TEST(ParseTOMLWith, Refusals) {
  struct Case {
    std::string text;
    bool arrays;
    std::string want;
  } cases[] = {
      {"[[a]]\n", false, "line 1: arrays of tables are not supported"},
      {"[[a]\n", true, "line 1: unterminated table header"},
      {"x = 1\n[a\n", true, "line 2: unterminated table header"},
      {"[a.b]\n", true, "line 1: \"a.b\" is not a plain table name"},
      {"[]\n", true, "line 1: \"\" is not a plain table name"},
      {"[[ ]]\n", true, "line 1: \"\" is not a plain table name"},
      {"[a] x\n", true, "line 1: unexpected text \"x\" after the value"},
      {"[[a]] ]\n", true, "line 1: unexpected text \"]\" after the value"},
      {"[a]\n[a]\n", true, "line 2: table a is given twice"},
      {"[a]\n[[a]]\n", true, "line 2: a is a table and an array of tables"},
      {"[[a]]\n[a]\n", true, "line 2: table a is given twice"},
      {"a.b = 1\n", true, "line 1: \"a.b\" is not a plain key"},
      {"a b = 1\n", true, "line 1: \"a b\" is not a plain key"},
      {"= 1\n", true, "line 1: expected key = value"},
      {"key\n", true, "line 1: expected key = value"},
      {"a =\n", true, "line 1: a: no value"},
      {"a = 1.5\n", true, "line 1: a: only decimal integers are supported"},
      {"a = 0x1F\n", true, "line 1: a: unexpected text \"x1F\" after the value"},
      {"a = True\n", true, "line 1: a: cannot read the value \"True\""},
      {"a = \"x\" y\n", true, "line 1: a: unexpected text \"y\" after the value"},
      {"a = \"\\q\"\n", true, "line 1: a: unsupported escape \\q"},
      {"a = 1\nb = 2\na = 3\n", true, "line 3: a is given twice"},
      {"[[t]]\na = 1\na = 2\n", true, "line 3: a is given twice"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(refusal(c.text, c.arrays, false), c.want) << c.text;
  }
}

TEST(ParseTOMLWith, FuzzFindingStringOpenAcrossArrayLines) {
  // A literal string left open on the first line of an array used to be carried over the
  // join and accepted, while the rewriter's line scan saw other brackets.
  const std::string text(
      ""
      "\012x = ['a\042 = \042\000\000\000\001\000\000\014\016=7a\000\000 = \000=\000\000]"
      "\012b = \042x',3 ,] #\000\000\000 = \042\000\000\000=\000\000]\212b = \042x\042 "
      "#\000\014['a'y\000"
      "\012",
      82);
  EXPECT_EQ(refusal(text, true, false), "line 2: x: unterminated string");
}

TEST(ParseTOMLWith, SameKeyInOtherTables) {
  auto t = mustParse("a = 1\n[t]\na = 2\n[[u]]\na = 3\n[[u]]\na = 4\n");
  ASSERT_EQ(t.size(), 4u);
  for (std::size_t i = 0; i < t.size(); ++i) EXPECT_EQ(t[i].pairs[0].val.num, int(i) + 1);
}

}  // namespace
}  // namespace vellmark::toml
