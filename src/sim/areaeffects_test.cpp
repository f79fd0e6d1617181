#include "sim/areaeffects.h"

#include <gtest/gtest.h>

#include "sim/effectpass.h"
#include "sim/ray.h"
#include "sim/spelldeliveries.h"
#include "sim/spellformula.h"
#include "sim/structures.h"
#include "sim/tick.h"
#include "sim/world.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

// Caster 1 (owner 1) at (4, 4), a ground unit 2 of owner 2 at (10, 10), a flyer 3 of owner 2 at
// (11, 10) and a unit 4 of the caster's owner at (10, 11), on a 32 by 32 map.
World areaWorld(bool second) {
  Entity caster = testkit::simUnit(1, 4, 4, 1);
  caster.MaxHP = caster.HP = 40;
  caster.MaxMana = caster.Mana = 30;
  Entity ground = testkit::simUnit(2, 10, 10, 2);
  Entity flyer = testkit::simUnit(3, 11, 10, 2);
  flyer.Domain = 2;
  Entity friendly = testkit::simUnit(4, 10, 11, 1);
  for (Entity* e : {&ground, &flyer, &friendly}) e->MaxHP = e->HP = 50;
  World w = testkit::simWorld({caster, ground, flyer, friendly},
                              second ? testkit::dialectScript(1) : nullptr, 32, 32);
  w.relations.Set(1, 2, 1);
  return w;
}

// A damaging area of spell `id` hitting for exactly 5.
SpellRule areaRule(std::uint16_t id, std::int32_t duration, std::uint8_t radius) {
  return SpellRule{.ID = id,
                   .DamageMin = 5,
                   .Damaging = true,
                   .Area = true,
                   .AreaDuration = duration,
                   .Radius = radius};
}

Result<bool> land(World& w, const SpellRule& rule, std::int32_t x, std::int32_t y,
                  std::int32_t power = 0) {
  w.spells.push_back(rule);
  return landArea(w, power, 1, true, 4, 4, x, y, nullptr, rule);
}

std::vector<std::int32_t> healths(const World& w) {
  std::vector<std::int32_t> out;
  for (const Entity& e : w.entities) out.push_back(e.HP);
  return out;
}

TEST(AreaLandingTest, BlastsHitWhomTheirRuleAllows) {
  struct Case {
    std::uint8_t hits;
    std::vector<std::int32_t> want;  // caster, ground foe, flyer foe, friend
  };
  // Spell 30 has no arm row: a plain blast of radius 6 around (9, 9) covering every unit.
  for (const Case& c : {Case{0, {35, 45, 45, 45}}, Case{1, {40, 45, 45, 50}},
                        Case{2, {40, 45, 45, 50}}}) {
    World w = areaWorld(false);
    SpellRule rule = areaRule(30, 0, 6);
    rule.AreaHits = c.hits;
    auto landed = land(w, rule, 9, 9);
    ASSERT_TRUE(landed) << landed.error().message();
    EXPECT_TRUE(*landed);
    EXPECT_EQ(healths(w), c.want) << int{c.hits};
    EXPECT_TRUE(w.effects.empty()) << "a blast is never kept";
    EXPECT_EQ(w.entities[1].SpellFX, 4);
    EXPECT_EQ(w.entities[1].SpellFXSpell, 30);
  }
  // Hits only the hostile: a caster of owner 0 hits nobody.
  World w = areaWorld(false);
  w.entities[0].Owner = 0;
  SpellRule rule = areaRule(30, 0, 6);
  rule.AreaHits = 2;
  ASSERT_TRUE(land(w, rule, 9, 9));
  EXPECT_EQ(healths(w), (std::vector<std::int32_t>{40, 50, 50, 50}));
}

TEST(AreaLandingTest, LastingCloudsPulseOnTheGroundOnly) {
  for (bool second : {false, true}) {
    World w = areaWorld(second);
    // Arm 7 (the freezing cloud) of spell 40, life 17: landed with 16 ticks left.
    SpellRule rule = areaRule(40, 1, 1);
    rule.Arm = 7;
    ASSERT_TRUE(*land(w, rule, 10, 10));
    ASSERT_EQ(w.effects.size(), 1u);
    EXPECT_EQ(w.effects[0].Remaining, 16);
    EXPECT_EQ(w.effects[0].Mode, kAreaLasting);
    EXPECT_EQ(w.effects[0].Cells.size(), 9u);
    EXPECT_EQ(healths(w), (std::vector<std::int32_t>{40, 50, 50, 50})) << "no hit at landing";
    for (int t = 0; t < 15; ++t) ASSERT_TRUE(stepWorldSpellEffects(w, nullptr));
    EXPECT_EQ(w.effects[0].Remaining, 1);
    EXPECT_EQ(healths(w), (std::vector<std::int32_t>{40, 50, 50, 50}));
    ASSERT_TRUE(stepWorldSpellEffects(w, nullptr));
    EXPECT_EQ(healths(w), (std::vector<std::int32_t>{40, 45, 50, 45}))
        << "the pulse at 0 spares the flyer";
    ASSERT_TRUE(stepWorldSpellEffects(w, nullptr));
    EXPECT_TRUE(w.effects.empty()) << "it ends at the first tick that finds 0";
  }
}

TEST(AreaLandingTest, AreasLiveThroughTheStepInBothGames) {
  for (bool second : {false, true}) {
    World w = areaWorld(second);
    SpellRule rule = areaRule(40, 1, 1);
    rule.Arm = 7;
    ASSERT_TRUE(*land(w, rule, 10, 10));
    for (int t = 0; t < 16; ++t) ASSERT_TRUE(stepWorld(w, {}, nullptr, nullptr, nullptr));
    ASSERT_EQ(w.effects.size(), 1u) << second;
    EXPECT_EQ(w.entities[1].HP, 45) << second;
    ASSERT_TRUE(stepWorld(w, {}, nullptr, nullptr, nullptr));
    EXPECT_TRUE(w.effects.empty()) << second;
  }
}

TEST(AreaLandingTest, TheSacrificeDrainsItsCasterAndPaintsTwoRings) {
  World w = areaWorld(false);
  SpellRule rule = areaRule(4, 0, 0);
  rule.Distribution = 5;
  CastObservation obs;
  w.spells.push_back(rule);
  ASSERT_TRUE(*landArea(w, 500, 1, true, 10, 10, 10, 10, &obs, rule));
  ASSERT_EQ(w.effects.size(), 1u);
  EXPECT_EQ(w.effects[0].DamageMin, 70);
  EXPECT_EQ(w.effects[0].DamageMax, 325);
  EXPECT_EQ(w.entities[0].HP, 1);
  EXPECT_EQ(w.entities[0].Mana, 0);
  EXPECT_TRUE(obs.paints.empty()) << "stage 0 waits a tick";
  ASSERT_TRUE(stepWorldSpellEffects(w, &obs));
  EXPECT_EQ(w.effects[0].Cells.size(), 8u) << "the eight neighbours";
  ASSERT_TRUE(stepWorldSpellEffects(w, &obs));
  ASSERT_TRUE(stepWorldSpellEffects(w, &obs));
  EXPECT_EQ(w.effects.size(), 1u);
  ASSERT_TRUE(stepWorldSpellEffects(w, &obs));
  EXPECT_TRUE(w.effects.empty()) << "the last stage ends the area";
}

TEST(AreaLandingTest, LayersDisplaceAndBlockEachOther) {
  World w = areaWorld(false);
  SpellRule cold = areaRule(7, 2, 1);
  ASSERT_TRUE(*land(w, cold, 10, 10));
  SpellRule fire = areaRule(3, 2, 0);
  ASSERT_TRUE(*land(w, fire, 10, 10));
  ASSERT_EQ(w.effects.size(), 2u);
  EXPECT_EQ(w.effects[0].Cells.size(), 8u) << "the fire wall took its cell";
  EXPECT_EQ(FireWallCount(w, 10, 10), 1);
  EXPECT_EQ(FireWallCount(w, 11, 10), 0) << "another arm's cloud is no fire wall";
  EXPECT_TRUE(std::binary_search(w.scorchedCells.begin(), w.scorchedCells.end(), cellKey(10, 10)));
  // The poison cloud never lands on a fire wall's cell.
  SpellRule poison = areaRule(8, 2, 1);
  ASSERT_TRUE(*land(w, poison, 10, 10));
  EXPECT_EQ(w.effects[2].Cells.size(), 8u);
  EXPECT_FALSE(areaLayerPresent(w, cellKey(10, 10), 8));
  EXPECT_FALSE(areaLayerPresent(w, cellKey(10, 10), 2)) << "a blast arm has no layer";
  // A new fire wall over the poison and the cold shrinks both; they keep running empty.
  SpellRule wide = areaRule(3, 2, 3);
  ASSERT_TRUE(*land(w, wide, 10, 10));
  EXPECT_TRUE(w.effects[0].Cells.empty());
  EXPECT_TRUE(w.effects[2].Cells.empty());
  EXPECT_EQ(w.effects.size(), 4u);
  EXPECT_FALSE(areaOwnershipFault(w));
}

TEST(AreaLandingTest, RefusalsDirectionsAndOwnership) {
  World w = areaWorld(false);
  SpellRule staged = areaRule(30, 0, 0);
  staged.Distribution = 5;
  w.spells.push_back(staged);
  EXPECT_EQ(areaLandingText(w, 0, 5, 5, staged),
            "row selects a staged program its spell id has none of");
  EXPECT_FALSE(*landArea(w, 0, 1, true, 4, 4, 5, 5, nullptr, staged));
  EXPECT_EQ(areaLandingText(w, 0, 5, 5, areaRule(30, 0, 0)), "");

  // The heading: a fixed facing rounds to the nearest eighth in the first game only.
  AreaLanding a{.fromX = 4, .fromY = 4, .x = 8, .y = 4, .facing = 240, .fixedFacing = true};
  EXPECT_EQ(areaDirection(w, a), 0);
  World s = areaWorld(true);
  EXPECT_EQ(areaDirection(s, a), 2) << "east, from the caster's cell";
  a.x = 4;
  a.fixedFacing = false;
  EXPECT_EQ(areaDirection(w, a), 7) << "equal cells";

  // Ownership: a lasting area listing a cell twice.
  w.effects.push_back({.Key = 0x0a03, .Spell = 8, .Remaining = 4, .Mode = 3, .Cells = {0x0a03, 0x0a03}});
  auto fault = areaOwnershipFault(w);
  ASSERT_TRUE(fault);
  EXPECT_EQ(fault->message(), "sim: duplicate current area layer owner at 0a03 spell 8");
  w.effects.back() = {.Spell = 8, .Mode = 4};
  EXPECT_EQ(areaOwnershipFault(w)->message(), "sim: invalid area mode/direction");
}

TEST(AreaLandingTest, ScriptTimesAndThePublicCopy) {
  World w = areaWorld(false);
  ASSERT_TRUE(*land(w, areaRule(7, 2, 0), 10, 10));
  setCellEffectTime(w, 10, 10, 7, 3);
  EXPECT_EQ(w.effects[0].Remaining, 3);
  setCellEffectTime(w, 11, 10, 7, 9);
  EXPECT_EQ(w.effects[0].Remaining, 3) << "a cell the area does not cover";
  const auto views = CellEffects(w);
  ASSERT_EQ(views.size(), 1u);
  EXPECT_EQ(views[0].X, 10);
  EXPECT_EQ(views[0].Cells, (std::vector<std::pair<std::int32_t, std::int32_t>>{{10, 10}}));
  // Scorching: only the fire arms, only cells inside the map, each once.
  scorchCells(w, 3, {cellKey(1, 1), cellKey(1, 1), cellKey(40, 1)});
  scorchCells(w, 7, {cellKey(2, 2)});
  EXPECT_EQ(w.scorchedCells, (std::vector<std::uint16_t>{cellKey(1, 1)}));
}

// A 2 by 2 structure at (20, 20).
Status placeTower(World& w, std::uint16_t health, std::uint16_t maxHealth) {
  const Structure tower{.ID = 900, .Field42 = health, .MaxHealth = maxHealth, .Col = 20,
                        .Row = 20, .Width = 2, .Height = 2, .Attach = 0xF};
  return DeclareStructures(w, std::span<const Structure>(&tower, 1));
}

TEST(AreaLandingTest, StructuresTakeOnlyDamagingPassingAreas) {
  struct Case {
    const char* name;
    std::uint8_t mode;
    std::uint16_t arm;
    bool damaging;
    std::int32_t recordMin, recordMax;  // the area record's own pair; 0, 0 for none
    std::uint16_t maxHealth;
    bool struck;
  };
  // Spell 30 has no arm row; arm 19 is the wall. The area is at power 4 and its rule deals 20..30.
  const Case cases[] = {
      {"damaging blast", 0, 0, true, 0, 0, 40, true},
      {"lasting cloud", kAreaLasting, 0, true, 0, 0, 40, false},
      {"wall", 0, 19, true, 0, 0, 40, false},
      {"not damaging", 0, 0, false, 0, 0, 40, false},
      {"record's pair makes it damaging", 0, 0, false, 12, 18, 40, true},
      {"no maximum health", 0, 0, true, 0, 0, 0, false},
  };
  for (bool second : {false, true}) {
    for (const Case& c : cases) {
      World w = areaWorld(second);
      ASSERT_TRUE(placeTower(w, 35, c.maxHealth));
      SpellRule rule = areaRule(30, 0, 1);
      rule.Arm = c.arm;
      rule.Damaging = c.damaging;
      rule.DamageMin = 20;
      rule.DamageMax = 30;
      const CellEffect fx{.Spell = 30,
                          .Power = 4,
                          .Mode = c.mode,
                          .DamageMin = c.recordMin,
                          .DamageMax = c.recordMax};
      // What a strike would take: the record's pair at power 0, else the rule's at the area's.
      SpellRule pair = rule;
      std::int32_t power = 4;
      if (c.recordMin != 0 || c.recordMax != 0) {
        pair.DamageMin = c.recordMin;
        pair.DamageMax = c.recordMax;
        power = 0;
      }
      const SpellDamage d = damageUnder(worldSpellRow(w), w.rules, pair, power);
      ASSERT_GT(d.Base, 5) << c.name;
      ASSERT_GT(d.Spread, 0) << c.name;
      Rng draws = w.rng;
      const std::int64_t blow = std::max<std::int64_t>(
          draws.uniform(static_cast<std::int32_t>(d.Spread)) + d.Base - 5, 0);
      ASSERT_GT(blow, 0) << c.name;
      ASSERT_TRUE(applyAreaCells(w, CellKeys{cellKey(20, 20)}, fx, rule)) << c.name;
      EXPECT_EQ(w.structures[0].Field42, c.struck ? 35 - blow : 35) << c.name << " " << second;
    }
  }

  // A pair with no spread draws nothing and does no harm; a blow beyond the health leaves 0
  // and takes the building casters of that structure's cell with it.
  World w = areaWorld(false);
  ASSERT_TRUE(placeTower(w, 2, 40));
  SpellRule flat = areaRule(30, 0, 1);
  flat.DamageMax = flat.DamageMin = 60;
  ASSERT_EQ(damageUnder(worldSpellRow(w), w.rules, flat, 0).Spread, 0);
  ASSERT_TRUE(applyAreaCells(w, CellKeys{cellKey(20, 20)}, CellEffect{.Spell = 30}, flat));
  EXPECT_EQ(w.structures[0].Field42, 2);
  const BuildingCaster on{.X = 20, .Y = 20, .Cell = cellKey(20, 20)};
  const BuildingCaster off{.X = 3, .Y = 3, .Cell = cellKey(3, 3)};
  w.buildingCasters = {off, on, off};
  SpellRule heavy = areaRule(30, 0, 1);
  heavy.DamageMin = 60;
  heavy.DamageMax = 70;
  ASSERT_TRUE(applyAreaCells(w, CellKeys{cellKey(20, 20)}, CellEffect{.Spell = 30}, heavy));
  EXPECT_EQ(w.structures[0].Field42, 0);
  EXPECT_EQ(w.buildingCasters, (std::vector<BuildingCaster>{off, off}));
}

TEST(PrismaticRayTest, VictimsByDistanceTurnAndReach) {
  // Caster 1 at (4, 4) facing its target 2 at (6, 4); foes 3 at (4, 6) and 4 at (7, 4), 5 far.
  Entity caster = testkit::simUnit(1, 4, 4, 1);
  caster.ScanRange = 12;
  std::vector<Entity> units{caster, testkit::simUnit(2, 6, 4, 2), testkit::simUnit(3, 4, 6, 2),
                            testkit::simUnit(4, 7, 4, 2), testkit::simUnit(5, 14, 4, 2)};
  for (bool second : {false, true}) {
    World w = testkit::simWorld(units, second ? testkit::dialectScript(1) : nullptr, 32, 32);
    w.relations.Set(1, 2, 1);
    const SpellRule rule{.ID = 14, .MaxRange = 8, .Damaging = true, .Rays = 0};
    const auto victims = prismaticVictims(w, 0, 1, 250, rule);
    // Unit 3 is as near as the target but off the line; unit 4 is on the line, a cell further.
    ASSERT_GE(victims.size(), 3u);
    EXPECT_EQ(victims[0], 1u);
    EXPECT_EQ(victims[1], 2u);
    EXPECT_EQ(victims[2], 3u);
    const bool far = std::find(victims.begin(), victims.end(), 4u) != victims.end();
    EXPECT_EQ(far, !second) << "ten cells away is out of a range of 8 in the second game";
    SpellRule three = rule;
    three.Rays = 3;
    EXPECT_EQ(prismaticVictims(w, 0, 1, 250, three).size(), 3u);
    EXPECT_EQ(prismaticVictims(w, 9, 1, 250, rule), std::vector<std::size_t>{1}) << "no caster";
  }
  Entity body = units[1];
  body.HP = 0;
  body.MaxHP = 10;
  EXPECT_TRUE(prismaticBodyPrimary(body, SpellRule{.ID = 14}));
  body.Undying = true;
  EXPECT_FALSE(prismaticBodyPrimary(body, SpellRule{.ID = 14}));
}

}  // namespace
}  // namespace vellmark::sim
