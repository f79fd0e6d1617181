#include "sim/profile.h"

#include <gtest/gtest.h>

#include <vector>

namespace vellmark::sim {
namespace {

TEST(GameProfileTest, OnlyGameOneIsTheSecondGame) {
  for (std::uint8_t game : {0, 2, 255}) {
    const GameProfile p = newGameProfile(game);
    EXPECT_EQ(p.dialect, 0) << int(game);
    EXPECT_EQ(p.tickClock, 0) << int(game);
    EXPECT_EQ(p.spellGame, 0) << int(game);
    EXPECT_TRUE(p.dropsEmptyScript) << int(game);
    EXPECT_EQ(p.buildings.size(), 2u) << int(game);
    EXPECT_TRUE(p.creatureAim.aims.empty()) << int(game);
    EXPECT_EQ(p.scriptRows, nullptr) << int(game);
  }
  const GameProfile second = newGameProfile(1);
  EXPECT_EQ(second.dialect, 1);
  EXPECT_EQ(second.tickClock, 1);
  EXPECT_EQ(second.regenLife, LifeState::AboveZero);
  EXPECT_EQ(second.scriptSeed.seedRegister, 901);
  EXPECT_EQ(second.scriptSeed.value, 1);
  EXPECT_EQ(second.computerSupport.hold, 0);
  EXPECT_EQ(second.computerSupport.shield, 1);
  EXPECT_EQ(second.orders.idleRanking, 2);
  EXPECT_EQ(second.skillAward.mind, 0);
  EXPECT_EQ(second.scoreEffectSpell, 18);
  EXPECT_EQ(second.cellMoveStand.state, 0);
}

TEST(GameProfileTest, SecondGameListsComeFromThePackageTables) {
  const GameProfile p = newGameProfile(1);
  ASSERT_EQ(p.creatureAim.aims.size(), 30u);
  const std::vector<CreatureAim> aims(p.creatureAim.aims.begin(), p.creatureAim.aims.end());
  EXPECT_EQ(aims, (std::vector<CreatureAim>{0, 1, 3, 3, 2, 1, 3, 3, 2, 4, 1, 1, 2, 2, 3,
                                            3, 1, 3, 1, 2, 2, 2, 0, 5, 2, 2, 1, 2, 1, 1}));
  ASSERT_EQ(p.creatureAim.stepOffsets.size(), 8u);
  EXPECT_EQ(p.creatureAim.stepOffsets[0], (CellStep{0, -1}));
  EXPECT_EQ(p.creatureAim.stepOffsets[7], (CellStep{-1, -1}));
  ASSERT_EQ(p.buildings.size(), 17u);
  EXPECT_EQ(p.buildings[2], (BuildingKind{93, 1, 2}));
  EXPECT_EQ(p.buildings[16], (BuildingKind{113, 2, 3}));
  ASSERT_NE(p.scriptRows, nullptr);
  ASSERT_EQ(p.spareMageTypes.size(), 2u);
  EXPECT_EQ(p.spareMageTypes[1], 100);
  // A copy shares the lists.
  const GameProfile copy = p;
  EXPECT_EQ(copy.buildings.data(), p.buildings.data());
}

TEST(GameProfileTest, DialectAnswers) {
  EXPECT_TRUE(Known(0));
  EXPECT_TRUE(Known(1));
  EXPECT_FALSE(Known(2));
  EXPECT_FALSE(HoldsScriptState(0));
  EXPECT_TRUE(HoldsScriptState(1));
  EXPECT_FALSE(HoldsScriptState(2));
  const auto first = Profile(0);
  EXPECT_EQ(first.Registers, 100);
  EXPECT_EQ(first.TickRegister, 93);
  EXPECT_EQ(first.Empty, 1);
  EXPECT_EQ(first.Ops, 0);
  EXPECT_EQ(first.LateLow, 0);
  EXPECT_FALSE(first.InstantSlots);
  EXPECT_EQ(Profile(2), first);
  const auto second = Profile(1);
  EXPECT_EQ(second.Ops, 1);
  EXPECT_EQ(second.Registers, 1000);
  EXPECT_EQ(second.TickRegister, 999);
  EXPECT_EQ(second.Empty, 0);
  EXPECT_EQ(second.Late, 1);
  EXPECT_EQ(second.LateLow, 8000);
  EXPECT_EQ(second.LateHigh, 9999);
  EXPECT_TRUE(second.UntypedAsInt);
  EXPECT_EQ(second.Pairs, 3);
  EXPECT_EQ(second.Actions, 4);
  EXPECT_EQ(second.Latches, 1000);
  EXPECT_EQ(newGameProfile(1).scriptLimits(), second);
}

TEST(GameProfileTest, RateOf) {
  const GameProfile first = newGameProfile(0);
  const GameProfile second = newGameProfile(1);
  struct Case {
    const char* name;
    const GameProfile* p;
    Domain domain;
    std::int32_t mul, speed;
    std::uint8_t cost_from, cost_to, h_from, h_to;
    std::int32_t want;
  };
  const Case cases[] = {
      // Off the ground the speed alone counts, clamped to 1..63.
      {"air speed 0", &first, 1, 5, 0, 0, 0, 0, 0, 1},
      {"air speed 100", &second, 2, 5, 100, 200, 100, 0, 200, 63},
      {"domain 2 speed 20", &first, 2, 8, 20, 10, 10, 0, 0, 20},
      // Both costs 0: divide by 8. 5 * 80 / 8 = 50.
      {"zero costs", &first, 0, 5, 80, 0, 0, 0, 0, 50},
      // Costs 200 + 100 = 300, mod 256 = 44, halved 22. 100 * 10 / 22 = 45.
      {"costs wrap", &first, 0, 10, 100, 200, 100, 0, 0, 45},
      // Height 200 vs 0: 200 as a signed byte is -56, clamped to -32. v = 640:
      // first row 640 + (-20480 >> 6) = 320; /8 = 40. second row 640 - (20480 >> 6) = 320.
      {"steep downhill first", &first, 0, 8, 80, 0, 0, 200, 0, 40},
      {"steep downhill second", &second, 0, 8, 80, 0, 0, 200, 0, 40},
      // Uphill by 16: s = 0 - 16 = -16.
      // v = 80: first 80 + (-1280 >> 6) = 60; second 80 - (1280 >> 6) = 60; /8 = 7.
      {"uphill", &first, 0, 1, 80, 0, 0, 0, 16, 7},
      // Downhill by 32 (s = +32): v = 80 + (2560 >> 6) = 120; /8 = 15.
      {"downhill", &second, 0, 1, 80, 0, 0, 32, 0, 15},
      // Large values clamp to 63, tiny ones to 1.
      {"fast", &first, 0, 255, 255, 2, 2, 0, 0, 63},
      {"slow", &first, 0, 1, 1, 254, 255, 0, 0, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.p->rateOf(c.domain, c.mul, c.speed, c.cost_from, c.cost_to, c.h_from, c.h_to),
              c.want)
        << c.name;
  }
}

TEST(GameProfileTest, SlopeRowsRoundDifferently) {
  // 10 * -1 = -10; shifted right by 6 arithmetically is -1 (towards minus infinity).
  EXPECT_EQ(slopeOf(0, 10, -1), 9);
  // The second row shifts the magnitude: 10 >> 6 = 0.
  EXPECT_EQ(slopeOf(1, 10, -1), 10);
  // A positive slope rounds the same in both rows.
  EXPECT_EQ(slopeOf(0, 100, 7), 100 + 700 / 64);
  EXPECT_EQ(slopeOf(1, 100, 7), 100 + 700 / 64);
  // Where the rows part: v = 130, s = -3: first 130 + (-390 >> 6) = 130 - 7 = 123; second 130 -
  // (390 >> 6) = 124.
  EXPECT_EQ(slopeOf(0, 130, -3), 123);
  EXPECT_EQ(slopeOf(1, 130, -3), 124);
}

}  // namespace
}  // namespace vellmark::sim
