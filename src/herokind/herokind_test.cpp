#include "herokind/herokind.h"

#include <gtest/gtest.h>

namespace vellmark::herokind {
namespace {

TEST(HeroKind, WordsAndTextsOfEachKind) {
  EXPECT_EQ(Words(), (std::array<std::string, 4>{"male-fighter", "female-fighter", "male-mage",
                                                 "female-mage"}));
  EXPECT_EQ(FemaleMage.String(), "female mage");
  EXPECT_EQ(MaleFighter.String(), "male fighter");
  for (std::uint8_t k = 0; k < 4; ++k) {
    auto parsed = ParseWord(Kind{k}.Word());
    ASSERT_TRUE(parsed.has_value()) << Kind{k}.Word();
    EXPECT_EQ(parsed->Index(), k);
    EXPECT_EQ(Of(Kind{k}.Mage(), Kind{k}.Female()), Kind{k});
  }
  EXPECT_FALSE(ParseWord("Male-fighter").has_value());
  EXPECT_FALSE(ParseWord("male fighter").has_value());
  EXPECT_EQ(Of(true, false), MaleMage);
}

TEST(HeroKind, ParseGivesTheSetOfEachWordPair) {
  struct Case {
    const char* cls;
    const char* sex;
    std::uint8_t bits;
  };
  const Case cases[] = {
      {"", "", 0b1111},
      {"fighter", "", 0b0011},
      {"mage", "", 0b1100},
      {"", "male", 0b0101},
      {"", "female", 0b1010},
      {"fighter", "male", 0b0001},
      {"fighter", "female", 0b0010},
      {"mage", "male", 0b0100},
      {"mage", "female", 0b1000},
  };
  for (const Case& c : cases) {
    auto s = Parse(c.cls, c.sex);
    ASSERT_TRUE(s.has_value()) << c.cls << "/" << c.sex;
    EXPECT_EQ(s->bits, c.bits) << c.cls << "/" << c.sex;
    EXPECT_EQ(Named(c.cls, c.sex).bits, c.bits);
  }
}

TEST(HeroKind, ParseRefusesOtherWordsClassFirst) {
  auto r = Parse("Mage", "");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(), R"(class "Mage" is neither "fighter" nor "mage")");
  r = Parse("mage", "Female");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(), R"(sex "Female" is neither "male" nor "female")");
  r = Parse("rogue", "other");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(), R"(class "rogue" is neither "fighter" nor "mage")");
  EXPECT_EQ(Named("mage", "x").bits, 0);
}

TEST(HeroKind, SetTexts) {
  struct Case {
    std::uint8_t bits;
    const char* text;
  };
  const Case cases[] = {
      {0, "no hero"},
      {0b100000, "no hero"},
      {0b1111, "every hero"},
      {0b11111111, "every hero"},
      {0b0011, "a fighter"},
      {0b1100, "a mage"},
      {0b0101, "a male hero"},
      {0b1010, "a female hero"},
      {0b0010, "a female fighter"},
      {0b1001, "a male fighter or a female mage"},
      {0b1110, "a female fighter or a male mage or a female mage"},
  };
  for (const Case& c : cases) EXPECT_EQ(Set{c.bits}.String(), c.text) << int(c.bits);
  EXPECT_EQ(Parse("fighter", "female")->String(), "a female fighter");
}

TEST(HeroKind, SetMembership) {
  const Set wide{0b11111};
  EXPECT_TRUE(wide.Holds(FemaleMage));
  EXPECT_FALSE(wide.Holds(Kind{4}));
  EXPECT_EQ(SetOf({MaleFighter, FemaleMage, Kind{8}, Kind{200}}).bits, 0b1001);
  EXPECT_EQ(SetOf({Kind{7}}).bits, 0b10000000);
  EXPECT_FALSE(Set{0b10000}.Overlaps(Set{0b10000}));
  EXPECT_TRUE(Set{0b0110}.Overlaps(Set{0b0100}));
  EXPECT_EQ(Set{0b0010}.Axes(), (std::array<bool, 4>{true, false, false, true}));
  EXPECT_EQ(Set{0b0100}.Axes(), (std::array<bool, 4>{false, true, true, false}));
}

TEST(HeroKind, PositionsAndChoice) {
  const Order order{FemaleMage, MaleMage, FemaleFighter, FemaleFighter};
  EXPECT_EQ(MaleMage.In(order), 1);
  EXPECT_EQ(FemaleFighter.In(order), 2);
  EXPECT_EQ(MaleFighter.In(order), 0);
  const Set sets[] = {Set{0b0011}, Set{0b1111}};
  EXPECT_EQ(Choose(sets, MaleMage), 1);
  EXPECT_EQ(Choose(sets, FemaleFighter), 0);
  EXPECT_EQ(Choose({}, MaleMage), -1);
  EXPECT_EQ(Choose(sets, Kind{5}), -1);
}

}  // namespace
}  // namespace vellmark::herokind
