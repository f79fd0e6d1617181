#include "sim/buildingcasters.h"

#include <gtest/gtest.h>

#include "sim/byteform.h"
#include "sim/casting.h"
#include "sim/effects.h"
#include "sim/world.h"
#include "testkit/simworld.h"

#include "sim/helpers_test.h"
#include "sim/sections_test.h"

namespace vellmark::sim {
namespace {

using simtest::messageOf;
using testkit::simUnit;

constexpr std::uint8_t kBolt = 1;
constexpr std::uint8_t kHeal = 6;

// A tower of player 2 at (8, 8) with reach 3, among units of players 1 (hostile to it) and 2.
World towerWorld(bool second, std::uint8_t spell) {
  World w = testkit::simWorld({simUnit(1, 11, 11, 1),  // diagonal, exactly the reach
                               simUnit(2, 12, 8, 1),   // one cell too far
                               simUnit(3, 9, 8, 2),    // a friend
                               simUnit(4, 8, 6, 1),    // hostile, in reach
                               simUnit(5, 6, 8, 1)},   // hostile, invisible
                              second ? testkit::dialectScript(1) : nullptr);
  w.relations.Set(2, 1, kRelationHostile);
  w.spells = {
      {.ID = kBolt, .ManaCost = 1, .TargetsUnit = true, .Damaging = true},
      {.ID = kHeal, .ManaCost = 1, .TargetsUnit = true, .Restorative = true, .Defensive = true}};
  w.attached = {{.Target = 5, .Spell = 12, .Kind = 11, .Magnitude = 1, .Remaining = 50}};
  DeclareBuildingCasters(
      w, {{.X = 8, .Y = 8, .Spell = spell, .Power = 30, .Reach = 3, .Owner = 2, .Cell = 2056}});
  testkit::buildGroupTable(w);
  return w;
}

TEST(BuildingCasterTest, OnlyTheSecondGameActivatesItsCasters) {
  World first = towerWorld(false, kBolt);
  EXPECT_FALSE(BuildsCasters(first));
  EXPECT_TRUE(BuildingCasters(first).empty());
  EXPECT_EQ(first.authoredBuildingCasters.size(), 1u);
  World second = towerWorld(true, kBolt);
  EXPECT_TRUE(BuildsCasters(second));
  EXPECT_EQ(BuildingCasters(second).size(), 1u);
}

TEST(BuildingCasterTest, ACasterDrawsOneUnitOfTheRightSide) {
  struct Case {
    const char* name;
    std::uint8_t spell;
    std::uint32_t owner;
    std::vector<EntityID> candidates;  // in unit order
  };
  const Case cases[] = {
      {"an offensive spell: hostiles in reach, not invisible", kBolt, 2, {1, 4}},
      {"a defensive spell: friends only", kHeal, 2, {3}},
      {"no owner, offensive: nobody", kBolt, 0, {}},
      {"no owner, defensive: everybody in reach", kHeal, 0, {1, 3, 4}},
      {"a spell the table lacks", 9, 2, {}},
  };
  for (const Case& c : cases) {
    World w = towerWorld(true, c.spell);
    w.buildingCasters[0].Owner = c.owner;
    Rng replay = w.rng;
    ASSERT_TRUE(buildingCasterAct(w, 0)) << c.name;
    if (c.candidates.empty()) {
      EXPECT_TRUE(w.casts.empty()) << c.name;
      EXPECT_EQ(w.rng, replay) << c.name << ": no draw";
      continue;
    }
    const std::int64_t r = replay.raw();
    const EntityID want =
        c.candidates[static_cast<std::size_t>(r * std::int64_t(c.candidates.size()) / 32768)];
    EXPECT_EQ(w.rng, replay) << c.name << ": one draw";
    ASSERT_EQ(w.casts.size(), 1u) << c.name;
    EXPECT_EQ(w.casts[0], (detail::ScriptCast{.FromX = 8,
                                              .FromY = 8,
                                              .Spell = c.spell,
                                              .Power = 30,
                                              .Target = static_cast<std::uint32_t>(want),
                                              .AtUnit = true}))
        << c.name;
  }
}

TEST(BuildingCasterSection, RoundTripsAndRefusesBadLengths) {
  World w = towerWorld(true, kBolt);
  w.buildingCasters.push_back(
      {.X = 1, .Y = 2, .Spell = 3, .Power = 4, .Reach = 5, .Owner = 49, .Cell = 0xFFFF});
  auto form = MarshalBinary(w);
  ASSERT_TRUE(form) << form.error().message();
  const simtest::Section s = simtest::innerSection(*form, 135);
  EXPECT_EQ(s.payload,
            (Bytes{2, 0, 0, 0, 8, 8, 1, 30, 3, 2, 0, 8, 8, 1, 2, 3, 4, 5, 49, 0, 0xFF, 0xFF}));
  World back = towerWorld(true, kBolt);
  back.buildingCasters.clear();
  ASSERT_TRUE(UnmarshalBinary(back, *form)) << messageOf(UnmarshalBinary(back, *form));
  EXPECT_EQ(back.buildingCasters, w.buildingCasters);

  World none = towerWorld(true, kBolt);
  none.buildingCasters.clear();
  auto plain = MarshalBinary(none);
  ASSERT_TRUE(plain);
  EXPECT_FALSE(simtest::holdsSection(*plain, 135)) << "no caster, no section";

  const simtest::BadPayload bads[] = {
      {"count 0",
       [](Bytes& p) {
         p = {0, 0, 0, 0};
       }},
      {"a record short", [](Bytes& p) { p.pop_back(); }},
      {"a byte over", [](Bytes& p) { p.push_back(0); }},
      {"count 3 for two records", [](Bytes& p) { p[0] = 3; }},
      {"no count", [](Bytes& p) { p.resize(3); }},
  };
  simtest::expectPayloadsRefused(s, 135, bads, "malformed building caster section",
                                 [] { return towerWorld(true, kBolt); });
}

}  // namespace
}  // namespace vellmark::sim
