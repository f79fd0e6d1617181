#include "sim/castevents.h"

#include <gtest/gtest.h>

#include "sim/tick.h"
#include "sim/world.h"

namespace vellmark::sim {
namespace {

World eventWorld() {
  World w;
  w.game = newGameProfile(0);
  Entity caster;
  caster.ID = 4;
  caster.X = 3;
  caster.Y = 5;
  caster.Owner = 2;
  caster.Facing = 96;
  Entity target;
  target.ID = 9;
  target.X = 10;
  target.Y = 11;
  target.Owner = 3;
  w.entities = {caster, target};
  return w;
}

const SpellRule kBolt{.ID = 1, .School = 2};

TEST(CastEventsTest, AdmissionsAtUnitsAndCells) {
  World w = eventWorld();
  CastObservation obs;
  recordAdmission(w, &obs, 0, 9, false, 10, 11, kBolt);
  recordAdmission(w, &obs, 0, 9, true, 20, 21, kBolt);  // the target is ignored at a cell
  recordAdmission(w, &obs, 0, 77, false, 1, 1, kBolt);  // an unknown target has no owner
  recordAdmission(w, nullptr, 0, 9, false, 10, 11, kBolt);
  ASSERT_EQ(obs.casts.size(), 3u);
  EXPECT_EQ(obs.casts[0], (CastEvent{.Caster = 4,
                                     .Target = 9,
                                     .Spell = 1,
                                     .School = 2,
                                     .Owner = 2,
                                     .TargetOwner = 3,
                                     .FromX = 3,
                                     .FromY = 5,
                                     .ToX = 10,
                                     .ToY = 11,
                                     .Facing = 96}));
  EXPECT_EQ(obs.casts[1], (CastEvent{.Caster = 4,
                                     .AtCell = true,
                                     .Spell = 1,
                                     .School = 2,
                                     .Owner = 2,
                                     .FromX = 3,
                                     .FromY = 5,
                                     .ToX = 20,
                                     .ToY = 21,
                                     .Facing = 96}));
  EXPECT_EQ(obs.casts[2].Target, 77u);
  EXPECT_EQ(obs.casts[2].TargetOwner, 0u);
}

TEST(CastEventsTest, ReleasesAndRiders) {
  World w = eventWorld();
  CastObservation obs;
  record(w, &obs, 0, 1, true, kBolt);  // no mana: a rider
  w.entities[0].MaxMana = 1;
  record(w, &obs, 0, 1, true, kBolt);
  recordFrom(w, &obs, 0, 1, false, 7, 8, kBolt);
  ASSERT_EQ(obs.casts.size(), 3u);
  EXPECT_EQ(obs.casts[0], (CastEvent{.Caster = 4,
                                     .Target = 9,
                                     .Spell = 1,
                                     .School = 2,
                                     .Owner = 2,
                                     .TargetOwner = 3,
                                     .FromX = 3,
                                     .FromY = 5,
                                     .ToX = 10,
                                     .ToY = 11,
                                     .Weapon = true,
                                     .Rider = true,
                                     .Facing = 96}));
  EXPECT_TRUE(obs.casts[1].Weapon);
  EXPECT_FALSE(obs.casts[1].Rider);
  EXPECT_FALSE(obs.casts[2].Weapon || obs.casts[2].Rider);
  EXPECT_EQ(obs.casts[2].FromX, 7);
  EXPECT_EQ(obs.casts[2].FromY, 8);
}

TEST(CastEventsTest, PaintsAndProjectilePhases) {
  World w = eventWorld();
  CastObservation obs;
  const std::uint16_t cells[] = {0x0A05, 0x00FF};
  recordPaint(w, &obs, cells, CellEffect{.Spell = 3, .Caster = 4, .HasCaster = true});
  recordPaint(w, &obs, cells, CellEffect{.Spell = 3, .Caster = 50, .HasCaster = true});
  recordPaint(w, &obs, {}, CellEffect{.Spell = 3});
  ASSERT_EQ(obs.paints.size(), 2u);
  EXPECT_EQ(obs.paints[0], (AreaPaint{.Spell = 3, .Owner = 2, .Cells = {{5, 10}, {255, 0}}}));
  EXPECT_EQ(obs.paints[1].Owner, 0u);  // the caster is gone

  recordProjectilePhase(w, &obs, {.ID = 1, .Picture = 51, .ActionPhase = 7}, 2);
  recordProjectilePhase(w, &obs, {.ID = 2, .Picture = 51, .ActionPhase = 8, .X = -100, .Y = 600},
                        2);
  recordProjectilePhase(w, &obs, {.ID = 3, .Picture = 50, .ActionPhase = 8}, 2);
  ASSERT_EQ(obs.projectilePhases.size(), 1u);
  EXPECT_EQ(obs.projectilePhases[0],
            (ProjectilePhase{
                .ID = 2, .Picture = 51, .ActionPhase = 8, .Owner = 2, .CellX = 0, .CellY = 2}));
  w.game = newGameProfile(1);
  recordProjectilePhase(w, &obs, {.ID = 2, .Picture = 51, .ActionPhase = 8}, 2);
  EXPECT_EQ(obs.projectilePhases.size(), 1u);
}

TEST(CastEventsTest, PendingContinuations) {
  World w = eventWorld();
  w.bookCasts.resize(2);
  w.casts.resize(3);
  EXPECT_EQ(NativeCastContinuations(w), (CastContinuations{2, 0, 3}));
}

}  // namespace
}  // namespace vellmark::sim
