#include "gofmt/gofmt.h"

#include <gtest/gtest.h>

namespace vellmark::gofmt {
namespace {

TEST(Gofmt, QuoteEscapesLikeTheSystemTexts) {
  struct Case {
    std::string in, want;
  };
  const Case cases[] = {
      {"main.res", "\"main.res\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"tab\there\n", "\"tab\\there\\n\""},
      {std::string("\x01\x7f", 2), "\"\\x01\\x7f\""},
      {"\xff"
       "ok",
       "\"\\xffok\""},
      {"\xd0\x81\xd0\xbb", "\"\xd0\x81\xd0\xbb\""},  // printable Cyrillic stays as it is
      {"\xc2\xa0", "\"\\u00a0\""},                   // no-break space is not printable
      {"\xe2\x80\xae", "\"\\u202e\""},               // a format character
      {"\xf3\xa0\x80\x81", "\"\\U000e0001\""},
      {std::string("\0", 1), "\"\\x00\""},
  };
  for (const Case& c : cases) EXPECT_EQ(quote(c.in), c.want) << c.in;
  EXPECT_EQ(quoteRune(U'Ж'), "'Ж'");
  EXPECT_EQ(quoteRune('\''), "'\\''");
  EXPECT_EQ(quoteRune(0x7), "'\\a'");
}

TEST(Gofmt, IntegerVerbs) {
  EXPECT_EQ(sprintf("res: bad signature %#08x", 0x31415926u), "res: bad signature 0x31415926");
  EXPECT_EQ(sprintf("%#08x", 0x26u), "0x00000026");
  EXPECT_EQ(sprintf("%#x", 0), "0x0");
  EXPECT_EQ(sprintf("%x %X %o %b", 255, 255, 8, 5), "ff FF 10 101");
  EXPECT_EQ(sprintf("%x", -31), "-1f");
  EXPECT_EQ(sprintf("%5d|%-5d|%05d|%+d", 42, 42, -42, 7), "   42|42   |-0042|+7");
  EXPECT_EQ(sprintf("%d", INT64_MIN), "-9223372036854775808");
  EXPECT_EQ(sprintf("%d", UINT64_MAX), "18446744073709551615");
  EXPECT_EQ(sprintf("%.3d", 7), "007");
}

TEST(Gofmt, RuneVerbs) {
  EXPECT_EQ(sprintf("the name holds the control character %U", Rune{0x1f}),
            "the name holds the control character U+001F");
  EXPECT_EQ(sprintf("%U", Rune{0x1F600}), "U+1F600");
  EXPECT_EQ(sprintf("%#U", Rune{'A'}), "U+0041 'A'");
  EXPECT_EQ(sprintf("%#U", Rune{0x7}), "U+0007");
  EXPECT_EQ(sprintf("%q", Rune{U'€'}), "'€'");
  EXPECT_EQ(sprintf("%c|%v", Rune{U'ё'}, Rune{65}), "ё|65");
}

TEST(Gofmt, TextsBoolsFloatsAndErrors) {
  Error cause(errs::ErrNotExist);
  EXPECT_EQ(sprintf("%s: %v", "open x", cause), "open x: file does not exist");
  EXPECT_EQ(sprintf("%q matches %s", "foo.res", "x"), "\"foo.res\" matches x");
  EXPECT_EQ(sprintf("[%6s][%-4s][%.2s]", "ab", "ab", "ёлка"), "[    ab][ab  ][ёл]");
  EXPECT_EQ(sprintf("%t %v", true, false), "true false");
  EXPECT_EQ(sprintf("%v %v %v %v", 1.5, 1e6, 123456.0, 0.0001), "1.5 1e+06 123456 0.0001");
  EXPECT_EQ(sprintf("%v %v", 0.00001, 1234567.0), "1e-05 1.234567e+06");
  EXPECT_EQ(sprintf("%.2f %e", 3.14159, 1234.5), "3.14 1.234500e+03");
  Texts t{"a", "b"};
  EXPECT_EQ(sprintf("%v %q", t, t), "[a b] [\"a\" \"b\"]");
  EXPECT_EQ(sprintf("100%%"), "100%");
}

TEST(Gofmt, ArgumentProblemsAreShownInline) {
  EXPECT_EQ(sprintf("%d %d", 1), "1 %!d(MISSING)");
  EXPECT_EQ(sprintf("%d", 1, "x"), "1%!(EXTRA string=x)");
  EXPECT_EQ(sprintf("%d", "x"), "%!d(string=x)");
  EXPECT_EQ(sprintf("%[2]s %[1]s", "a", "b"), "b a");
  EXPECT_EQ(sprintf("%[3]s", "a"), "%!s(MISSING)");
}

TEST(Gofmt, ErrorfWrapsWithPercentW) {
  Error cause(errs::ErrNotExist);
  Error e = errorf("%s: %w", "/game/main.res", cause);
  EXPECT_EQ(e.message(), "/game/main.res: file does not exist");
  EXPECT_TRUE(errs::is(e, errs::ErrNotExist));
  Error plain = errorf("%s: %v", "/game/main.res", cause);
  EXPECT_FALSE(errs::is(plain, errs::ErrNotExist));
}

TEST(Gofmt, VerbCount) {
  EXPECT_EQ(verbCount("%s and %d"), 2);
  EXPECT_EQ(verbCount("100%% of %s"), 1);
  EXPECT_EQ(verbCount("plain"), 0);
}

}  // namespace
}  // namespace vellmark::gofmt
