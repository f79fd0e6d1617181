#include "flags/flags.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vellmark::flags {
namespace {

TEST(ParseBool, AcceptsTheUsualSpellingsOnly) {
  for (const char* t : {"1", "t", "T", "TRUE", "true", "True"}) {
    auto r = ParseBool(t);
    ASSERT_TRUE(r) << t;
    EXPECT_TRUE(*r) << t;
  }
  for (const char* f : {"0", "f", "F", "FALSE", "false", "False"}) {
    auto r = ParseBool(f);
    ASSERT_TRUE(r) << f;
    EXPECT_FALSE(*r) << f;
  }
  for (const char* bad : {"", "yes", "on", "tRUE", " true", "2"}) {
    auto r = ParseBool(bad);
    ASSERT_FALSE(r) << bad;
    EXPECT_TRUE(errs::is(r.error(), ErrSyntax));
  }
}

TEST(ParseInt, ReadsBasePrefixesSignsAndUnderscores) {
  struct Case {
    const char* text;
    std::int64_t want;
  } cases[] = {
      {"0", 0},
      {"10", 10},
      {"-10", -10},
      {"+7", 7},
      {"010", 8},
      {"0o17", 15},
      {"0O17", 15},
      {"0x1f", 31},
      {"0XFF", 255},
      {"0b101", 5},
      {"1_000", 1000},
      {"0x_ff", 255},
      {"0_7", 7},
      {"-0x10", -16},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
  };
  for (const Case& c : cases) {
    auto r = ParseInt(c.text);
    ASSERT_TRUE(r) << c.text << ": " << r.error().message();
    EXPECT_EQ(*r, c.want) << c.text;
  }
}

TEST(ParseInt, RefusesBadDigitsAndOverflow) {
  struct Case {
    const char* text;
    const errs::Kind* kind;
  } cases[] = {
      {"08", &ErrSyntax},
      {"", &ErrSyntax},
      {"0x", &ErrSyntax},
      {"1__0", &ErrSyntax},
      {"_1", &ErrSyntax},
      {"1_", &ErrSyntax},
      {"0b2", &ErrSyntax},
      {" 1", &ErrSyntax},
      {"1.5", &ErrSyntax},
      {"--1", &ErrSyntax},
      {"0xg", &ErrSyntax},
      {"9223372036854775808", &ErrRange},
      {"-9223372036854775809", &ErrRange},
  };
  for (const Case& c : cases) {
    auto r = ParseInt(c.text);
    ASSERT_FALSE(r) << c.text;
    EXPECT_TRUE(errs::is(r.error(), *c.kind)) << c.text << ": " << r.error().message();
  }
  EXPECT_EQ(ParseInt("08").error().message(), "parsing \"08\": invalid syntax");
}

TEST(ParseUint, CoversTheWholeRangeAndRefusesSigns) {
  EXPECT_EQ(ParseUint("18446744073709551615").value(), UINT64_MAX);
  EXPECT_EQ(ParseUint("0x10").value(), 16u);
  EXPECT_TRUE(errs::is(ParseUint("18446744073709551616").error(), ErrRange));
  EXPECT_FALSE(ParseUint("-1"));
  EXPECT_FALSE(ParseUint("+1"));
}

struct Target {
  bool b = false;
  bool other = true;
  std::string s;
  std::int64_t n = 0;
  std::vector<std::string> seen;
};

Set makeSet(Target& t) {
  Set set("test");
  set.Bool("b", &t.b, false, "a bool");
  set.Bool("other", &t.other, true, "a bool that starts true");
  set.String("s", &t.s, "def", "a text");
  set.Int("n", &t.n, 5, "a number");
  set.Func("f", "a function", [&t](std::string_view v) -> Status {
    if (v == "bad") return errs::fail("not this one");
    t.seen.emplace_back(v);
    return {};
  });
  return set;
}

TEST(Set, DefaultsApplyBeforeParsing) {
  Target t;
  Set set = makeSet(t);
  EXPECT_EQ(t.s, "def");
  EXPECT_EQ(t.n, 5);
  EXPECT_TRUE(t.other);
  EXPECT_EQ(set.Usage("n"), "a number");
}

TEST(Set, ReadsFlagsInEveryForm) {
  Target t;
  Set set = makeSet(t);
  std::vector<std::string> args = {"-b", "--s", "text",  "-n=0x10", "--other=F",
                                   "-f", "x",   "--f=y", "pos",     "-b=false"};
  ASSERT_TRUE(set.Parse(args));
  EXPECT_TRUE(t.b);  // the -b=false after the positional argument is never read
  EXPECT_FALSE(t.other);
  EXPECT_EQ(t.s, "text");
  EXPECT_EQ(t.n, 16);
  EXPECT_EQ(t.seen, (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(set.Args(), (std::vector<std::string>{"pos", "-b=false"}));
  EXPECT_TRUE(set.WasSet("b"));
  EXPECT_TRUE(set.WasSet("f"));
  EXPECT_FALSE(Set("x").WasSet("b"));
}

TEST(Set, BoolFlagTakesNoSeparateValue) {
  Target t;
  Set set = makeSet(t);
  std::vector<std::string> args = {"-b", "false"};
  ASSERT_TRUE(set.Parse(args));
  EXPECT_TRUE(t.b);
  EXPECT_EQ(set.Args(), std::vector<std::string>{"false"});
}

TEST(Set, StopsAtDoubleDashAndAtLoneDash) {
  Target t;
  Set set = makeSet(t);
  std::vector<std::string> args = {"-b", "--", "-n", "3"};
  ASSERT_TRUE(set.Parse(args));
  EXPECT_EQ(set.Args(), (std::vector<std::string>{"-n", "3"}));
  EXPECT_EQ(t.n, 5);

  Target u;
  Set other = makeSet(u);
  std::vector<std::string> dash = {"-", "-b"};
  ASSERT_TRUE(other.Parse(dash));
  EXPECT_FALSE(u.b);
  EXPECT_EQ(other.Args(), (std::vector<std::string>{"-", "-b"}));
}

TEST(Set, ValueMayBeginWithADash) {
  Target t;
  Set set = makeSet(t);
  std::vector<std::string> args = {"-n", "-3", "-s", "-b"};
  ASSERT_TRUE(set.Parse(args));
  EXPECT_EQ(t.n, -3);
  EXPECT_EQ(t.s, "-b");
  EXPECT_FALSE(t.b);
}

TEST(Set, Failures) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"-zz"}, "flag provided but not defined: -zz"},
      {{"-n"}, "flag needs an argument: -n"},
      {{"-n", "08"}, "invalid value \"08\" for flag -n: parsing \"08\": invalid syntax"},
      {{"-b=yes"}, "invalid boolean value \"yes\" for -b: parsing \"yes\": invalid syntax"},
      {{"-f", "bad"}, "invalid value \"bad\" for flag -f: not this one"},
      {{"---b"}, "bad flag syntax: ---b"},
      {{"-=x"}, "bad flag syntax: -=x"},
      {{"-h"}, "flag: help requested"},
      {{"--help"}, "flag: help requested"},
  };
  for (const Case& c : cases) {
    Target t;
    Set set = makeSet(t);
    auto st = set.Parse(c.args);
    ASSERT_FALSE(st) << c.args[0];
    EXPECT_EQ(st.error().message(), c.message);
  }
  Target t;
  Set set = makeSet(t);
  std::vector<std::string> help = {"-help"};
  EXPECT_TRUE(errs::is(set.Parse(help).error(), ErrHelp));
}

TEST(Set, FailureLeavesTheUnreadArgumentsAndKeepsTheCause) {
  Target t;
  Set set("test");
  static constexpr errs::Kind stop{"stop here"};
  set.Bool("b", &t.b, false, "");
  set.BoolFunc("stop", "", [](std::string_view v) -> Status {
    VM_TRY(auto b, ParseBool(v));
    if (b) return errs::fail(Error(stop));
    return {};
  });
  std::vector<std::string> args = {"-stop=false", "-b", "--stop", "-x", "y"};
  auto st = set.Parse(args);
  ASSERT_FALSE(st);
  EXPECT_TRUE(errs::is(st.error(), stop));
  EXPECT_TRUE(t.b);
  EXPECT_EQ(set.Args(), (std::vector<std::string>{"-x", "y"}));
  EXPECT_TRUE(set.WasSet("stop"));  // the =false occurrence was read
}

}  // namespace
}  // namespace vellmark::flags
