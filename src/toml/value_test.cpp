#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toml/toml.h"

namespace vellmark::toml {
namespace {

TomlValue str(std::string s) {
  TomlValue v;
  v.kind = TomlKind::String;
  v.str = std::move(s);
  return v;
}
TomlValue num(std::int64_t n) {
  TomlValue v;
  v.kind = TomlKind::Integer;
  v.num = n;
  return v;
}
TomlValue boolean(bool b) {
  TomlValue v;
  v.kind = TomlKind::Boolean;
  v.flag = b;
  return v;
}
TomlValue arr(std::vector<TomlValue> elems) {
  TomlValue v;
  v.kind = TomlKind::Array;
  v.list = std::move(elems);
  return v;
}
TomlValue tbl(std::vector<TomlPair> pairs) {
  TomlValue v;
  v.kind = TomlKind::InlineTable;
  v.tbl = std::move(pairs);
  return v;
}

// Exact structural equality, for checking what the reader built (sameTOMLValue is looser).
::testing::AssertionResult Same(const TomlValue& a, const TomlValue& b) {
  if (a.kind != b.kind) return ::testing::AssertionFailure() << "kind " << String(a.kind);
  if (a.str != b.str || a.num != b.num || a.flag != b.flag) {
    return ::testing::AssertionFailure() << "scalar " << a.str << "/" << a.num << "/" << a.flag;
  }
  if (a.list.size() != b.list.size() || a.tbl.size() != b.tbl.size()) {
    return ::testing::AssertionFailure() << "sizes";
  }
  for (std::size_t i = 0; i < a.list.size(); ++i) {
    if (auto r = Same(a.list[i], b.list[i]); !r) return r << " in element " << i;
  }
  for (std::size_t i = 0; i < a.tbl.size(); ++i) {
    if (a.tbl[i].key != b.tbl[i].key) return ::testing::AssertionFailure() << "key " << i;
    if (auto r = Same(a.tbl[i].val, b.tbl[i].val); !r) return r << " in pair " << a.tbl[i].key;
  }
  return ::testing::AssertionSuccess();
}

TEST(ParseTOMLValue, ReadsEveryKind) {
  struct Case {
    std::string text;
    TomlValue want;
    std::string rest;
  } cases[] = {
      {R"("a\"b\\c\nd\re\tf")", str("a\"b\\c\nd\re\tf"), ""},
      {R"('C:\path\n')", str("C:\\path\\n"), ""},
      {"  \"x\" # note", str("x"), " # note"},
      {"\"a # b\"", str("a # b"), ""},
      {"\"\xD0\x96\"", str("\xD0\x96"), ""},
      {"0", num(0), ""},
      {"+5", num(5), ""},
      {"-0", num(0), ""},
      {"007", num(7), ""},
      {"9223372036854775807", num(INT64_MAX), ""},
      {"-9223372036854775808", num(INT64_MIN), ""},
      {"0x1F", num(0), "x1F"},
      {"12 ", num(12), " "},
      {"true", boolean(true), ""},
      {"false,", boolean(false), ","},
      {"[]", arr({}), ""},
      {"[ 1 , \"s\" , [2, [3]], {k = true}, ]",
       arr({num(1), str("s"), arr({num(2), arr({num(3)})}), tbl({{"k", boolean(true)}})}), ""},
      {"{}", tbl({}), ""},
      {"{ a = 1, b-2 = 'x', c_ = [], }", tbl({{"a", num(1)}, {"b-2", str("x")}, {"c_", arr({})}}),
       ""},
      {"{a={b={}}} tail", tbl({{"a", tbl({{"b", tbl({})}})}}), " tail"},
  };
  for (const Case& c : cases) {
    auto r = parseTOMLValue(c.text);
    ASSERT_TRUE(r) << c.text << ": " << r.error().message();
    EXPECT_TRUE(Same(r->value, c.want)) << c.text;
    EXPECT_EQ(r->rest, c.rest) << c.text;
  }
}

TEST(ParseTOMLValue, Refusals) {
  struct Case {
    std::string text;
    std::string want;
  } cases[] = {
      {"", "no value"},
      {"   ", "no value"},
      {"1.5", "only decimal integers are supported"},
      {"1e3", "only decimal integers are supported"},
      {"1E3", "only decimal integers are supported"},
      {"1_000", "only decimal integers are supported"},
      {"2024-01-01", "only decimal integers are supported"},
      {"07:30", "only decimal integers are supported"},
      {"9223372036854775808", "\"9223372036854775808\" is not an integer"},
      {"-9223372036854775809", "\"-9223372036854775809\" is not an integer"},
      {"+", "\"+\" is not an integer"},
      {"- 1", "\"-\" is not an integer"},
      {"True", "cannot read the value \"True\""},
      {"truely", "cannot read the value \"truely\""},
      {"true-x", "cannot read the value \"true-x\""},
      {"inf # c ", "cannot read the value \"inf # c\""},
      {"\"a\\qb\"", "unsupported escape \\q"},
      {"\"abc", "unterminated string"},
      {"\"abc\\", "unterminated string"},
      {"'abc", "unterminated string"},
      {"\"\xFF\"", "string is not valid UTF-8"},
      {"'\xC3'", "string is not valid UTF-8"},
      {"[1 2]", "expected ',' or ']' in the array"},
      {"[1,", "no value"},
      {"[1", "expected ',' or ']' in the array"},
      {"[,]", "cannot read the value \",]\""},
      {"[1, @]", "cannot read the value \"@]\""},
      {"{a}", "expected key = value in the inline table"},
      {"{=1}", "expected key = value in the inline table"},
      {"{a.b = 1}", "\"a.b\" is not a plain key"},
      {"{\"a\" = 1}", "\"\\\"a\\\"\" is not a plain key"},
      {"{a = 1, a = 2}", "a is given twice in the inline table"},
      {"{a = 1 b = 2}", "expected ',' or '}' in the inline table"},
      {"{a = 1", "expected ',' or '}' in the inline table"},
      {"{a = [1 x]}", "expected ',' or ']' in the array"},
  };
  for (const Case& c : cases) {
    auto r = parseTOMLValue(c.text);
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error().message(), c.want) << c.text;
  }
}

TEST(ParseTOMLValue, NestingIsBoundedWithAWordedRefusal) {
  auto nested = [](int n, char open, char close) {
    std::string s;
    for (int i = 0; i < n; ++i) s += open == '{' ? "{a=" : "[";
    s += "1";
    for (int i = 0; i < n; ++i) s += close;
    return s;
  };
  EXPECT_TRUE(parseTOMLValue(nested(kMaxDepth, '[', ']')));
  EXPECT_TRUE(parseTOMLValue(nested(kMaxDepth, '{', '}')));
  for (char open : {'[', '{'}) {
    auto r = parseTOMLValue(nested(kMaxDepth + 1, open, open == '[' ? ']' : '}'));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "arrays and inline tables nest deeper than 100 levels");
  }
  // Far deeper than the limit must still be a refusal, not a crash.
  EXPECT_FALSE(parseTOMLValue(std::string(500000, '[')));
}

TEST(SameTOMLValue, ComparesByMeaning) {
  auto v = [](const std::string& text) {
    auto r = parseTOMLValue(text);
    EXPECT_TRUE(r) << text;
    return r ? r->value : TomlValue{};
  };
  struct Case {
    std::string a, b;
    bool same;
  } cases[] = {
      {"\"x\"", "[\"x\"]", true},
      {"['x']", "\"x\"", true},
      {"\"x\"", "'x'", true},
      {"\"x\"", "[\"x\", \"y\"]", false},
      {"\"x\"", "\"y\"", false},
      {"007", "7", true},
      {"7", "\"7\"", false},
      {"[1, 2]", "[1, 2,]", true},
      {"[1, 2]", "[2, 1]", false},
      {"[[\"x\"]]", "[\"x\"]", false},
      {"true", "false", false},
      {"{a = 1, b = 2}", "{ a=1 , b=2 }", true},
      {"{a = 1, b = 2}", "{b = 2, a = 1}", false},
      {"{a = \"x\"}", "{a = [\"x\"]}", false},
      {"[]", "{}", false},
      {"0", "false", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sameTOMLValue(v(c.a), v(c.b)), c.same) << c.a << " vs " << c.b;
    EXPECT_EQ(sameTOMLValue(v(c.b), v(c.a)), c.same) << c.b << " vs " << c.a;
  }
}

TEST(TomlKind, Names) {
  EXPECT_EQ(String(TomlKind::String), "a string");
  EXPECT_EQ(String(TomlKind::Integer), "an integer");
  EXPECT_EQ(String(TomlKind::Boolean), "a boolean");
  EXPECT_EQ(String(TomlKind::Array), "an array");
  EXPECT_EQ(String(TomlKind::InlineTable), "an inline table");
}

}  // namespace
}  // namespace vellmark::toml
