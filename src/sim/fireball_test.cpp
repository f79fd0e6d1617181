#include "sim/fireball.h"

#include <gtest/gtest.h>

#include "sim/areaeffects.h"
#include "sim/effectpass.h"
#include "sim/projectiles.h"
#include "sim/spelldeliveries.h"
#include "sim/spells.h"
#include "sim/world.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

// The first arm that bursts is arm 2, so a fire-ball burst shows picture 2 * 2 + 9.
constexpr std::int32_t kBurstPicture = 13;

std::int32_t fine(std::int32_t cell) {
  return cell * 256 + 128;
}

// The cells of the world's projectile records, in identity order.
std::vector<BurstCell> burstRecords(const World& w) {
  std::vector<BurstCell> out;
  if (!w.savedWorldEffects) return out;
  for (const SavedProjectileDriver& d : w.savedWorldEffects->Projectiles) {
    const SavedProjectile* p = projectileByID(w, d.ID);
    if (p == nullptr) continue;
    out.push_back({(p->X - 128) / 256, (p->Y - 128) / 256, d.Owner});
  }
  return out;
}

TEST(FireBallBurstTest, CentresAlongOneAxis) {
  struct Case {
    std::int32_t centre, radius, size;
    std::vector<std::int32_t> want;
  };
  const Case cases[] = {
      {10, 2, 64, {8, 10, 12}},
      {0, 2, 64, {0, 2}},
      {63, 2, 64, {61, 63}},
      {1, 5, 64, {1, 4, 6}},
      {10, 1, 64, {10}},
      {10, 8, 64, {2, 4, 7, 10, 13, 16, 18}},
      // One past an edge is clamped onto the map; further is skipped.
      {2, 2, 4, {0, 2}},
      {1, 2, 4, {1, 3}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(burstCentres(c.centre, c.radius, c.size), c.want)
        << c.centre << " " << c.radius << " " << c.size;
  }
}

TEST(FireBallBurstTest, ABlastLandedDuringTheWalkBurstsRightAfterIt) {
  // A fire ball (arm 2 bursts) of radius 2 travels from unit 1 to (10, 10) and lands in the
  // walk; its bursts wait for the walk to end.
  World w = testkit::simWorld({testkit::simUnit(1, 4, 4, 3)}, nullptr, 32, 32);
  SetBurstPhases(w, 4);
  const SpellRule ball{
      .ID = 2, .DamageMin = 1, .Damaging = true, .Area = true, .Radius = 2, .Delivery = 2};
  w.spells.push_back(ball);
  ASSERT_TRUE(*landArea(w, 0, 1, true, 4, 4, 10, 10, nullptr, ball));
  ASSERT_EQ(w.deliveries.size(), 1u);
  World walked = w;
  ASSERT_TRUE(stepWorldSpellEffects(walked, nullptr));
  EXPECT_TRUE(walked.deliveries.empty());
  std::vector<BurstCell> grid;
  for (std::int32_t x : {8, 10, 12}) {
    for (std::int32_t y : {8, 10, 12}) grid.push_back({x, y, 3});
  }
  EXPECT_EQ(walked.burst.due, grid);
  EXPECT_TRUE(walked.savedProjectiles.Items.empty());

  // The world-effect step inserts them after the walk and steps each once with the drivers.
  ASSERT_TRUE(stepSavedWorldEffects(w, nullptr));
  EXPECT_TRUE(w.burst.due.empty());
  EXPECT_EQ(burstRecords(w), grid);
  for (const SavedProjectile& p : w.savedProjectiles.Items) {
    EXPECT_EQ(p.Picture, kBurstPicture);
    EXPECT_EQ(p.ActionSegments, 21);
    EXPECT_EQ(p.ActionPhase, 0);
    EXPECT_EQ(p.ActionX, p.X);
  }
  for (const SavedProjectileDriver& d : w.savedWorldEffects->Projectiles) {
    EXPECT_EQ(d.Phases, 4);
    EXPECT_FALSE(d.HasTarget);
  }
}

TEST(FireBallBurstTest, OutsideAWalkABurstIsInsertedAndSteppedAtOnce) {
  World w = testkit::simWorld({}, nullptr, 32, 32);
  // Off the map, or with a radius of 1, a single burst at the cell.
  ASSERT_TRUE(releaseFireBallBursts(w, 40, 5, 4, 7));
  ASSERT_TRUE(releaseFireBallBursts(w, 5, 5, 1, 2));
  // At the corner the grid keeps to the map.
  ASSERT_TRUE(releaseFireBallBursts(w, 0, 0, 2, 0));
  EXPECT_EQ(
      burstRecords(w),
      (std::vector<BurstCell>{{40, 5, 7}, {5, 5, 2}, {0, 0, 0}, {0, 2, 0}, {2, 0, 0}, {2, 2, 0}}));
  const SavedProjectile& first = *projectileByID(w, w.savedWorldEffects->Projectiles.front().ID);
  EXPECT_EQ(first.X, fine(40));
  EXPECT_EQ(first.ActionSegments, 21);
  EXPECT_EQ(first.Action, 1);
  EXPECT_EQ(first.LastAction, 1);
}

TEST(FireBallBurstTest, ABurstLeavesTheTableWhenItsSegmentsAreUsedUp) {
  World w = testkit::simWorld({}, nullptr, 32, 32);
  ASSERT_TRUE(releaseFireBallBursts(w, 3, 3, 0, 1));
  for (int tick = 0; tick < 21; ++tick) ASSERT_TRUE(stepSavedWorldEffects(w, nullptr));
  ASSERT_EQ(w.savedProjectiles.Items.size(), 1u);
  EXPECT_EQ(w.savedProjectiles.Items[0].ActionSegments, 0);
  ASSERT_TRUE(stepSavedWorldEffects(w, nullptr));
  EXPECT_TRUE(w.savedProjectiles.Items.empty());
  // The first game keeps an empty driver set once everything in it has finished.
  ASSERT_TRUE(w.savedWorldEffects.has_value());
  EXPECT_TRUE(w.savedWorldEffects->Projectiles.empty());
}

}  // namespace
}  // namespace vellmark::sim
