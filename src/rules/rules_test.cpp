#include "rules/rules.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

namespace vellmark::rules {
namespace {

TEST(Rules, NewChecksTheCapBeforeTheAbandonNumber) {
  struct Case {
    std::int32_t cap, abandon;
    const char* message;
  };
  const Case cases[] = {
      {0, 1, "skill_cap 0 is outside the declared range 1..150"},
      {151, 1, "skill_cap 151 is outside the declared range 1..150"},
      {0, 5, "skill_cap 0 is outside the declared range 1..150"},
      {-2147483647 - 1, 0, "skill_cap -2147483648 is outside the declared range 1..150"},
      {100, 2, "abandon 2 is outside the declared range 0..1"},
      {100, -1, "abandon -1 is outside the declared range 0..1"},
  };
  for (const Case& c : cases) {
    auto r = New(c.cap, c.abandon);
    ASSERT_FALSE(r.has_value()) << c.cap << " " << c.abandon;
    EXPECT_EQ(r.error().message(), c.message);
  }
}

TEST(Rules, NewBuildsTheThresholdsOfItsCap) {
  auto wide = New(150, 1);
  ASSERT_TRUE(wide.has_value());
  ASSERT_EQ(wide->Thresholds().size(), 151u);
  EXPECT_EQ(wide->Thresholds().back(), 1617716835);
  EXPECT_EQ(wide->SkillCap(), 150);
  EXPECT_EQ(wide->EffectiveSkillLimit(), 255);
  EXPECT_FALSE(wide->IsDefault());

  auto narrow = New(1, 0);
  ASSERT_TRUE(narrow.has_value());
  EXPECT_EQ(std::vector<std::int32_t>(narrow->Thresholds().begin(), narrow->Thresholds().end()),
            (std::vector<std::int32_t>{0, 100}));
  EXPECT_FALSE(narrow->Abandon());
  EXPECT_EQ(narrow->Params(), (Params{1, 0}));
  EXPECT_EQ(narrow->SkillXP(5), 100);
  EXPECT_EQ(narrow->SkillXPExtended(5), 610);
  EXPECT_EQ(narrow->ClampSkill(7), 1);
}

TEST(Rules, DefaultExperienceTable) {
  const Rules r = Default();
  const std::int32_t head[] = {0, 100, 210, 331, 464, 610, 771, 948, 1143, 1357, 1593};
  for (std::int32_t n = 0; n <= 10; ++n) EXPECT_EQ(r.SkillXP(n), head[n]) << n;
  EXPECT_EQ(r.SkillXP(18), 4559);
  EXPECT_EQ(r.SkillXP(19), 5115);
  EXPECT_EQ(r.SkillXP(99), 12526829);
  EXPECT_EQ(r.SkillXP(100), 13779612);
  EXPECT_EQ(r.Thresholds().size(), 101u);
  EXPECT_TRUE(r.Equal(Rules{}));
}

TEST(Rules, AllZeroRecordBehavesAsTheDefault) {
  const Rules z;
  EXPECT_EQ(z.SkillCap(), 100);
  EXPECT_TRUE(z.Abandon());
  EXPECT_TRUE(z.IsDefault());
  EXPECT_EQ(z.Params(), (Params{100, 1}));
  EXPECT_EQ(z.SkillXP(100), 13779612);
  EXPECT_EQ(z.SkillXP(500), 13779612);
  EXPECT_EQ(z.SkillXP(-3), 0);
  EXPECT_EQ(z.SkillXPExtended(-3), 0);
  EXPECT_EQ(z.SkillXPExtended(101), 15157673);
  EXPECT_EQ(z.SkillXPExtended(500), 2147483647);
  EXPECT_EQ(z.EffectiveSkillLimit(), 255);
  EXPECT_EQ(z.StatClamp(), 50);
}

TEST(Rules, ThresholdsAboveTheTableAreExactThenCapped) {
  EXPECT_EQ(skillXPAt(0), 0);
  EXPECT_EQ(skillXPAt(-7), 0);
  EXPECT_EQ(skillXPAt(151), 1779488619);
  EXPECT_EQ(skillXPAt(152), 1957437581);  // the last level below the cap
  EXPECT_EQ(skillXPAt(153), 2147483647);
  // A level from a save or a mod may be anything: the answer must come at once.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Default().SkillXPExtended(2147483647), 2147483647);
  EXPECT_EQ(skillXPAt(1000000000), 2147483647);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST(Rules, SkillLevelForExperience) {
  const Rules r = Default();
  EXPECT_EQ(r.SkillLevelFor(99), 0);
  EXPECT_EQ(r.SkillLevelFor(100), 1);
  EXPECT_EQ(r.SkillLevelFor(209), 1);
  EXPECT_EQ(r.SkillLevelFor(210), 2);
  EXPECT_EQ(r.SkillLevelFor(-5), 0);
  EXPECT_EQ(r.SkillLevelFor(2147483647), 100);
  EXPECT_EQ(New(120, 1)->SkillLevelFor(2147483647), 120);
}

TEST(Rules, EffectiveSkill) {
  const Rules r = Default();
  const Rules high = *New(150, 1);
  struct Case {
    const Rules& rules;
    std::int32_t level, bonus, want;
  };
  const Case cases[] = {
      {r, 120, 0, 100},     {r, 100, 200, 255},    {r, 100, 32700, 0},
      {r, 100, 65500, 64},  {r, 5, -10, 0},        {r, 150, 10, 110},
      {high, 150, 10, 160}, {high, 150, 200, 255}, {r, 2147483647, 2147483647, 99},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.rules.EffectiveSkill(c.level, c.bonus), c.want) << c.level << " " << c.bonus;
  }
  EXPECT_EQ(r.ClampSkill(-1), 0);
  EXPECT_EQ(r.ClampSkill(101), 100);
}

TEST(Rules, PoolExperience) {
  const Rules r = Default();
  const std::array<std::int32_t, 6> huge = {2000000000, 2000000000, 2000000000,
                                            2000000000, 2000000000, 2000000000};
  EXPECT_EQ(r.PoolExperience(huge), 2147483647);
  const std::array<std::int32_t, 6> xp = {1000000, 1, 2, 3, 4, 5};
  EXPECT_EQ(r.PoolExperience(xp), 1000015);
  const Rules pools = r.WithSchoolPoolExperience();
  EXPECT_EQ(pools.PoolExperience(xp), 15);
  EXPECT_EQ(r.StoredPoolExperience(77, xp), 77);
  EXPECT_EQ(pools.StoredPoolExperience(77, xp), 15);
  const std::array<std::int32_t, 6> negative = {-5, -1, 0, 0, 0, 0};
  EXPECT_EQ(r.PoolExperience(negative), -6);
}

TEST(Rules, StatCapsAndSwitches) {
  const Rules plain = Default();
  EXPECT_EQ(plain.StatCapBase(true, true), (std::array<std::int32_t, 4>{50, 50, 50, 50}));
  const Rules caps = plain.WithClassStatCaps();
  EXPECT_EQ(caps.StatClamp(), 100);
  EXPECT_EQ(caps.StatCapBase(false, false), (std::array<std::int32_t, 4>{52, 50, 48, 46}));
  EXPECT_EQ(caps.StatCapBase(false, true), (std::array<std::int32_t, 4>{50, 52, 46, 48}));
  EXPECT_EQ(caps.StatCapBase(true, false), (std::array<std::int32_t, 4>{48, 46, 52, 50}));
  EXPECT_EQ(caps.StatCapBase(true, true), (std::array<std::int32_t, 4>{46, 48, 50, 52}));
  EXPECT_FALSE(plain.ClassStatCaps());
  // The switches never count in Equal or IsDefault.
  const Rules both = caps.WithSchoolPoolExperience();
  EXPECT_TRUE(both.Equal(plain));
  EXPECT_TRUE(both.IsDefault());
  EXPECT_FALSE(both.Equal(*New(100, 0)));
  EXPECT_FALSE(both.Equal(*New(99, 1)));
  EXPECT_FALSE(New(100, 0)->IsDefault());
}

TEST(Rules, SpellTablesCountInEqualityAndDefault) {
  auto tables = std::make_shared<SpellTables>();
  (*tables)[1][3] = std::vector<std::int32_t>{5, 6};
  const Rules with = Default().WithSpellTables(tables);
  EXPECT_FALSE(with.IsDefault());
  EXPECT_FALSE(with.Equal(Default()));
  EXPECT_FALSE(Default().Equal(with));
  EXPECT_EQ(with.Spell(), tables.get());

  auto same = std::make_shared<SpellTables>(*tables);
  EXPECT_TRUE(with.Equal(Default().WithSpellTables(same)));
  // An absent list equals an empty one; a different value or length does not.
  (*same)[2][7] = std::vector<std::int32_t>{};
  EXPECT_TRUE(with.Equal(Default().WithSpellTables(same)));
  auto other = std::make_shared<SpellTables>(*tables);
  (*other)[1][3]->push_back(7);
  EXPECT_FALSE(with.Equal(Default().WithSpellTables(other)));
  (*other)[1][3] = std::vector<std::int32_t>{5, 9};
  EXPECT_FALSE(with.Equal(Default().WithSpellTables(other)));

  EXPECT_TRUE(with.WithSpellTables(nullptr).IsDefault());
}

TEST(Rules, SchoolTraining) {
  struct Case {
    std::int32_t level, price;
  };
  for (Case c : {Case{0, 200}, {1, 220}, {2, 242}, {5, 322}, {10, 518}}) {
    auto p = SchoolPrice(c.level);
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(*p, c.price) << c.level;
  }
  for (Case c : {Case{1, 101}, {2, 211}, {3, 332}, {5, 611}, {10, 1594}}) {
    auto x = SchoolTrainedXP(c.level);
    ASSERT_TRUE(x.has_value());
    EXPECT_EQ(*x, c.price) << c.level;
  }
  auto bad = SchoolPrice(500);
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().message(),
            "school training arithmetic exceeds the proven signed-qword domain");
  EXPECT_FALSE(SchoolTrainedXP(500).has_value());
  EXPECT_EQ(*schoolFTOL(2.9), 2);
  EXPECT_EQ(*schoolFTOL(-2.9), -2);
  EXPECT_FALSE(schoolFTOL(9223372036854775808.0).has_value());
  EXPECT_EQ(*schoolFTOL(-9223372036854775808.0), INT64_MIN);
  EXPECT_FALSE(schoolFTOL(std::nan("")).has_value());
}

}  // namespace
}  // namespace vellmark::rules
