#include "base/profile.h"

#include <gtest/gtest.h>

#include "base/match.h"

namespace vellmark::base {
namespace {

TEST(Profiles, TableOrderAndLookups) {
  EXPECT_EQ(IDs(),
            (std::vector<std::string>{"kes1-demo", "kes1-en", "kes1-ru", "kes2-en", "kes2-ru"}));
  // Generic profiles are found but are not part of the table.
  auto k1 = Find("kes1");
  ASSERT_TRUE(k1);
  EXPECT_EQ(k1->Title, "Thornvale, unrecognised build");
  EXPECT_TRUE(k1->Language.empty());
  auto k2 = Find("kes2");
  ASSERT_TRUE(k2);
  EXPECT_EQ(k2->Game, "kes2");
  EXPECT_EQ(k2->Mission(), 10);
  EXPECT_FALSE(Find("KES1-EN"));
  EXPECT_FALSE(Find(""));

  struct Case {
    const char* id;
    bool nameable;
  } cases[] = {{"kes1-demo", true}, {"kes2-ru", true}, {"kes2", true},
               {"kes1", false},     {"kes3", false},   {"", false}};
  for (const Case& c : cases) EXPECT_EQ(Nameable(c.id), c.nameable) << c.id;
}

TEST(Profiles, DerivedValues) {
  EXPECT_EQ(Find("kes1-en")->Mission(), 10);
  EXPECT_EQ(Find("kes1-demo")->Mission(), 41);
  EXPECT_EQ(Find("kes2-ru")->Mission(), 10);

  for (const Profile& p : Profiles()) {
    bool second = p.ID.starts_with("kes2");
    EXPECT_EQ(p.GameOf(), second ? "kes2" : "kes1") << p.ID;
    EXPECT_EQ(p.Edition().Game, second ? "kes2" : "kes1") << p.ID;
    EXPECT_EQ(p.CastNeedsSight(), !second) << p.ID;
    EXPECT_EQ(p.HasFirstData(), !second) << p.ID;
    EXPECT_EQ(p.CreatureResistanceHeading(), !second) << p.ID;
  }

  const Profile demo = *Find("kes1-demo");
  EXPECT_TRUE(demo.Limits.NoCharacterGeneration);
  EXPECT_EQ(demo.Files, (std::vector<std::string>{"video4.res"}));
  EXPECT_EQ(demo.Limits.Notes.size(), 2u);

  const Profile k2en = *Find("kes2-en");
  EXPECT_EQ(k2en.StraightCone[2], (std::vector<std::int32_t>{-1, -1, 0, 1, 2}));
  EXPECT_TRUE(k2en.StraightCone[0].empty());
  EXPECT_FALSE(k2en.OutpostSpread);

  const Profile k2ru = *Find("kes2-ru");
  EXPECT_TRUE(k2ru.OutpostSpread);
  EXPECT_TRUE(k2ru.HeroBodyRaise);
  EXPECT_EQ(k2ru.DeathSackCap, 1024);
}

TEST(Profiles, EmptyIdentifierIsNoEdition) {
  Profile p = *Find("kes2-ru");
  EXPECT_TRUE(p.Known());
  p.ID.clear();
  EXPECT_FALSE(p.Known());
  EXPECT_FALSE(Profile{}.Known());
}

TEST(Profiles, AppliesTo) {
  using V = std::vector<std::string>;
  EXPECT_EQ(AppliesTo("kes1-ru"), (V{"kes1-ru", "kes1"}));
  EXPECT_EQ(AppliesTo("kes2-en"), (V{"kes2-en", "kes2"}));
  EXPECT_EQ(AppliesTo("kes1"), (V{"kes1", "kes1"}));
  EXPECT_EQ(AppliesTo("kes2"), (V{"kes2", "kes2"}));
  EXPECT_EQ(AppliesTo("KES1-EN"), (V{"KES1-EN"}));
  EXPECT_EQ(AppliesTo("banana"), (V{"banana"}));
}

TEST(Profiles, RequireComparesWithTheDetectedEdition) {
  Match ru{*Find("kes1-ru"), false, "", "/g/main.res"};
  EXPECT_TRUE(Require("", ru));
  EXPECT_TRUE(Require("", Match{}));
  EXPECT_TRUE(Require("kes1-ru", ru));

  auto st = Require("kes1-en", ru);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().message(),
            "base kes1-en was requested but the root is kes1-ru (Thornvale, Russian; "
            "unrecognised build, matched by language)");
  const auto* m = st.error().as<MismatchError>();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->Want, "kes1-en");
  EXPECT_EQ(m->Got, ru);

  // Exact comparison: a generic match does not satisfy a wanted edition of its game.
  Match generic{*Find("kes1"), false, "", ""};
  auto st2 = Require("kes1-en", generic);
  ASSERT_FALSE(st2);
  EXPECT_EQ(st2.error().message(),
            "base kes1-en was requested but the root is kes1 (Thornvale, unrecognised build; "
            "unrecognised build and language)");
  EXPECT_FALSE(Require("KES1-RU", ru));
}

TEST(Match, StringVerdicts) {
  EXPECT_EQ(Match{}.String(), "no base detected");
  EXPECT_EQ((Match{*Find("kes2-en"), true, "ab", "m"}).String(),
            "kes2-en (Thornvale II, English; exact build)");
  EXPECT_EQ((Match{*Find("kes2"), false, "", "m"}).String(),
            "kes2 (Thornvale II, unrecognised build; unrecognised build and language)");
  EXPECT_EQ((Match{*Find("kes1-ru"), false, "", "m"}).String(),
            "kes1-ru (Thornvale, Russian; unrecognised build, matched by language)");
}

}  // namespace
}  // namespace vellmark::base
