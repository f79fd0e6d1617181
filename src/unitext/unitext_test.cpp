#include "unitext/unitext.h"

#include <gtest/gtest.h>

namespace vellmark::unitext {
namespace {

TEST(Unitext, InvalidBytesDecodeAsOneReplacementEach) {
  EXPECT_EQ(runes("a\xff\xfe"
                  "b"),
            (std::u32string{'a', RuneError, RuneError, 'b'}));
  // A truncated three-byte sequence is two invalid bytes, not one.
  EXPECT_EQ(runes("\xe2\x82"), (std::u32string{RuneError, RuneError}));
  // Surrogates and overlong forms are invalid.
  EXPECT_EQ(runes("\xed\xa0\x80").size(), 3u);
  EXPECT_EQ(runes("\xc0\xaf").size(), 2u);
  EXPECT_EQ(sanitize("x\x80"), "x\xef\xbf\xbd");
  EXPECT_TRUE(valid("ёлка"));
  EXPECT_FALSE(valid("\x80"));
  Decoded last = decodeLastRune("aЖ");
  EXPECT_EQ(last.rune, U'Ж');
  EXPECT_EQ(last.width, 2);
}

TEST(Unitext, SimpleCaseMappings) {
  EXPECT_EQ(lower("Data/MAPS/Ёлка.ZMP"), "data/maps/ёлка.zmp");
  EXPECT_EQ(upper("con.ё"), "CON.Ё");
  EXPECT_EQ(lower("A\xff"), "a\xef\xbf\xbd");
  EXPECT_EQ(toUpper(U'ß'), U'ß');  // no simple upper case
  EXPECT_EQ(toLower(0x130), U'i');
  EXPECT_EQ(toUpper(0xB9), 0xB9u);
}

TEST(Unitext, EqualFold) {
  struct Case {
    const char* a;
    const char* b;
    bool want;
  };
  const Case cases[] = {
      {"Main.RES", "main.res", true}, {"ЁЛКА", "ёлка", true}, {"\u212a", "k", true},  // Kelvin sign
      {"\u017f", "S", true},                                                          // long s
      {"\u1e9e", "ß", true},   // capital sharp s
      {"\u0130", "i", false},  // dotted capital I has no simple folding
      {"abc", "abcd", false},         {"\xff", "\xfe", true},  // both read as U+FFFD
  };
  for (const Case& c : cases) {
    EXPECT_EQ(equalFold(c.a, c.b), c.want) << c.a << " " << c.b;
    EXPECT_EQ(folded(c.a) == folded(c.b), c.want) << c.a << " " << c.b;
  }
  EXPECT_EQ(folded("ЁЛКА.Zmp\xff"), "ёлка.zmp\xef\xbf\xbd");
}

TEST(Unitext, SpaceAndPrint) {
  EXPECT_EQ(trimSpace("\u3000\t x y \u00a0\n"), "x y");
  EXPECT_EQ(trimSpace("\xff "), "\xff");
  EXPECT_EQ(trimSpace(""), "");
  EXPECT_TRUE(isSpace(0x85));
  EXPECT_FALSE(isSpace(0x200B));
  EXPECT_TRUE(isPrint(' '));
  EXPECT_FALSE(isPrint(0xA0));
  EXPECT_TRUE(isPrint(U'Ж'));
  EXPECT_FALSE(isPrint(0x7F));
  EXPECT_TRUE(isDigit(U'٣'));
  EXPECT_TRUE(isLetter(U'ё'));
}

}  // namespace
}  // namespace vellmark::unitext
