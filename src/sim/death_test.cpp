#include "sim/death.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "sim/areacost.h"
#include "sim/castadmission.h"
#include "sim/tick.h"
#include "testkit/castworld.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

using testkit::dialectScript;
using testkit::simUnit;
using testkit::simWorld;

Entity body(EntityID id, std::int32_t x, std::int32_t hp, std::int32_t dying_time) {
  Entity e = simUnit(id, x, 2, 2);
  e.HP = hp;
  e.DyingTime = dying_time;
  e.Defence = 10;
  return e;
}

TEST(Death, FellingStartsTheDwellOrTearsDown) {
  World w = simWorld({body(1, 2, -15, 0), body(2, 4, -1, 3)});
  ASSERT_TRUE(clearFelled(w, 0).has_value());
  const Entity& torn = w.entities[0];
  EXPECT_EQ(torn.Decay, 2);
  EXPECT_TRUE(torn.CorpseDecayed);
  EXPECT_EQ(torn.Defence, 5);
  EXPECT_EQ(torn.ActorState, 11);

  ASSERT_TRUE(clearFelled(w, 1).has_value());
  EXPECT_EQ(w.entities[1].Decay, 1);
  EXPECT_EQ(w.entities[1].Dwell, 3);
  EXPECT_FALSE(w.entities[1].CorpseDecayed);
  // The dwell runs out over three passes; the body waits at stage 1 until it sinks to -10.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(decayPass(w).has_value());
  EXPECT_EQ(w.entities[1].Dwell, 0);
  EXPECT_EQ(w.entities[1].Decay, 1);
  EXPECT_FALSE(w.entities[1].CorpseDecayed);
  w.entities[1].HP = -11;
  ASSERT_TRUE(decayPass(w).has_value());
  EXPECT_TRUE(w.entities[1].CorpseDecayed);
  EXPECT_EQ(w.entities[1].Decay, 2);

  // A living unit is left alone.
  World alive = simWorld({body(1, 2, 4, 0)});
  const World before = alive;
  ASSERT_TRUE(clearFelled(alive, 0).has_value());
  EXPECT_EQ(alive.entities, before.entities);
}

TEST(Death, AFelledEscortStandsDown) {
  // Unit 2 escorts unit 3 when it falls; its order record stands down with it.
  Entity escort = body(2, 4, -1, 3);
  escort.ActorState = 8;
  escort.EscortTarget = 3;
  escort.HasEscortTarget = true;
  escort.EscortRange = 4;
  World w = simWorld({escort, simUnit(3, 6, 2, 2)});
  testkit::buildGroupTable(w);
  SavedActorOrder* o = savedOrder(w, 2);
  ASSERT_NE(o, nullptr);
  o->State = 8;
  o->Raw[raw::kEscortRange] = 4;
  ASSERT_TRUE(clearFelled(w, 0).has_value());
  const Entity& e = w.entities[0];
  EXPECT_EQ(e.ActorState, 11);
  EXPECT_FALSE(e.HasEscortTarget);
  EXPECT_EQ(e.EscortTarget, 0u);
  EXPECT_EQ(e.EscortRange, 0);
  EXPECT_EQ(savedOrder(w, 2)->State, 11u);
  EXPECT_EQ(savedOrder(w, 2)->Raw[raw::kEscortRange], 0);
}

TEST(Death, AFelledUnitsGameFormMotionLiesOnItsCell) {
  World w = simWorld({body(2, 4, -1, 3)});
  SavedActorMotion m{.Entity = 2, .Current = true};
  m.Position.Cell = m.Position.PackedCell = 0x0909;
  w.savedMotion = SavedActorMotionState{.Motions = {m}};
  ASSERT_TRUE(clearFelled(w, 0).has_value());
  EXPECT_EQ(w.entities[0].Decay, 1);
  EXPECT_EQ(w.savedMotion->Motions[0].Position.Cell, 0x0204);
  EXPECT_EQ(w.savedMotion->Motions[0].Position.PackedCell, 0x0204);
}

TEST(Death, RemovalKeepsTheParallelListsAligned) {
  Entity a = simUnit(1, 2, 2, 2);
  Entity b = body(2, 4, -700, 0);
  Entity c = simUnit(3, 6, 2, 3);
  c.AttackTarget = 2;
  c.HasAttackTarget = true;
  c.Reach = 1;
  Entity d = body(4, 8, -650, 0);
  World w = simWorld({a, b, c, d});
  w.routes[2] = {{7, 2}};
  w.carried[2].push_back(ItemStack{.Item = {.Code = 33}, .Count = 1});
  w.equipment[0][1].Code = 44;
  for (std::size_t i : {1u, 3u}) w.entities[i].Decay = 1;  // felled before, its dwell over
  ASSERT_TRUE(decayPass(w).has_value());
  ASSERT_EQ(w.entities.size(), 2u);
  EXPECT_EQ(w.entities[0].ID, 1u);
  EXPECT_EQ(w.entities[1].ID, 3u);
  ASSERT_EQ(w.routes.size(), 2u);
  EXPECT_EQ(w.routes[1], (std::vector<Cell>{{7, 2}}));
  ASSERT_EQ(w.carried.size(), 2u);
  EXPECT_EQ(w.carried[1].size(), 1u);
  ASSERT_EQ(w.equipment.size(), 2u);
  EXPECT_EQ(w.equipment[0][1].Code, 44);
  EXPECT_FALSE(w.entities[1].HasAttackTarget);  // its victim is gone
  EXPECT_GT(w.entityIDFloor, 4u);
}

TEST(Death, ARemovedBodyGivesItsCellsTheirAreaCostsBack) {
  // A body lies at (4, 2) under a cost layer that walking has worn down.
  World w = simWorld({simUnit(1, 2, 2, 2), body(2, 4, -700, 0)});
  w.entities[1].Decay = 1;
  std::fill(w.cost.begin(), w.cost.end(), std::uint8_t{2});
  CellEffect layer;
  layer.Spell = 3;
  layer.Mode = 3;
  layer.Cells = {0x0204};
  w.effects.push_back(layer);
  ASSERT_TRUE(syncAreaCosts(w));
  ASSERT_EQ(w.areaCosts.entries.size(), 1u);
  const std::uint8_t raised = w.areaCosts.entries[0].Byte;
  (void)readCost(w, 4, 2, true);
  ASSERT_NE(w.areaCosts.entries[0].Byte, raised);
  ASSERT_TRUE(decayPass(w).has_value());
  ASSERT_EQ(w.entities.size(), 1u);
  EXPECT_EQ(w.areaCosts.entries[0].Byte, raised);
}

TEST(Death, DomainsAndSummonsLeaveAtOnce) {
  Entity swimmer = body(1, 2, 0, 2);
  swimmer.MaxHP = 10;
  swimmer.Domain = 1;
  Entity summoned = body(2, 4, -1, 0);
  summoned.summonKey = 9;
  World w = simWorld({swimmer, summoned});
  ASSERT_TRUE(clearFelled(w, 0).has_value());
  ASSERT_TRUE(clearFelled(w, 1).has_value());
  EXPECT_EQ(w.entities[1].HP, -10000);
  EXPECT_EQ(w.entities[1].summonKey, 0u);
  ASSERT_TRUE(decayPass(w).has_value());
  ASSERT_EQ(w.entities.size(), 1u);  // the summoned body is gone; the swimmer dwells
  EXPECT_EQ(w.entities[0].ID, 1u);
  ASSERT_TRUE(decayPass(w).has_value());
  EXPECT_TRUE(w.entities.empty());  // its dwell ended: -1000, removed in the same pass
  EXPECT_GT(w.entityIDFloor, 2u);
}

TEST(Death, HealedDyingUnitRises) {
  World w = simWorld({body(1, 2, -3, 20)});
  ASSERT_TRUE(clearFelled(w, 0).has_value());
  ASSERT_EQ(w.entities[0].Defence, 5);
  w.entities[0].HP = 5;
  ASSERT_TRUE(restoreAfterHealthGain(w, 0, -3).has_value());
  const Entity& e = w.entities[0];
  EXPECT_EQ(e.Decay, 0);
  EXPECT_EQ(e.Dwell, 0);
  EXPECT_EQ(e.Defence, 10);
  EXPECT_TRUE(Alive(e));

  Entity placed = body(2, 2, -4, 7);
  PrepareAuthoredBody(placed);
  EXPECT_EQ(placed.Decay, 1);
  EXPECT_EQ(placed.Dwell, 7);
}

TEST(Death, SecondGameLadderAndDeadRanks) {
  Entity hero = body(1, 2, -70, 0);
  hero.TypeID = 34;
  hero.Decay = 1;
  Entity other = body(2, 4, -30, 0);
  other.Decay = 1;
  World w = simWorld({hero, other}, dialectScript(1));
  w.build.HeroBodyRaise = true;
  w.tick = 12;  // a decay tick: bodies sink one point
  ASSERT_TRUE(decayPass(w).has_value());
  EXPECT_EQ(w.entities[0].HP, -61);  // floored, and kept there
  EXPECT_EQ(w.entities[0].Decay, 4);
  EXPECT_EQ(w.entities[1].HP, -31);
  EXPECT_EQ(w.entities[1].Decay, 3);
  // Bodies torn down in a pass take the next places in the dead list, in unit order; bodies
  // already in the terminal registry keep theirs.
  EXPECT_EQ(w.entities[0].deadRank, 1u);
  EXPECT_EQ(w.entities[1].deadRank, 2u);
  w.tick = 44;
  ASSERT_TRUE(decayPass(w).has_value());
  EXPECT_EQ(w.entities[0].HP, -61);
  EXPECT_EQ(w.entities[1].HP, -32);
  EXPECT_EQ(w.entities[0].deadRank, 1u);
  EXPECT_EQ(w.entities[1].deadRank, 2u);

  // A rank that would wrap numbers the ranked bodies again, keeping their order.
  Entity late = body(3, 6, -15, 0);
  late.Decay = 1;
  World r = simWorld({w.entities[0], w.entities[1], late}, dialectScript(1));
  r.entities[0].deadRank = std::numeric_limits<std::uint32_t>::max();
  r.entities[1].deadRank = 7;
  ASSERT_TRUE(decayPass(r).has_value());
  EXPECT_EQ(r.entities[0].deadRank, 2u);
  EXPECT_EQ(r.entities[1].deadRank, 1u);
  EXPECT_EQ(r.entities[2].deadRank, 3u);
}

TEST(Death, FirstGameSessionDecay) {
  World w = simWorld({body(1, 2, -12, 0)});
  ASSERT_TRUE(clearFelled(w, 0).has_value());
  ASSERT_TRUE(w.entities[0].CorpseDecayed);
  const std::int32_t hp = w.entities[0].HP;
  ASSERT_TRUE(decaySessionActors(w, 12, 1).has_value());
  EXPECT_EQ(w.entities[0].HP, hp);  // odd cycles leave registry bodies alone
  ASSERT_TRUE(decaySessionActors(w, 12, 2).has_value());
  EXPECT_EQ(w.entities[0].HP, hp - 1);
  w.entities[0].HP = -601;
  ASSERT_TRUE(decaySessionActors(w, 12, 2).has_value());
  EXPECT_TRUE(w.entities.empty());
}

TEST(Death, LootCellRingByRing) {
  Entity a = body(1, 5, -15, 0);
  a.Purse = 3;
  World w = simWorld({a}, nullptr, 12, 12);
  EXPECT_TRUE(hasTerminalLoot(w, 0));
  LootCell c = terminalLootCell(w, 0);
  EXPECT_TRUE(c.found);
  EXPECT_EQ(c.x, 5);
  // A blocked cell sends the loot to the first free cell of the nearest ring: the top row first.
  w.grid[2 * 12 + 5] = 0x01;
  w.sacks.push_back(Sack{.X = 4, .Y = 1});
  c = terminalLootCell(w, 0);
  EXPECT_TRUE(c.found);
  EXPECT_EQ(c.x, 5);
  EXPECT_EQ(c.y, 1);
  w.entities[0].SuppressCorpseLoot = true;
  EXPECT_FALSE(hasTerminalLoot(w, 0));
}

TEST(Death, WornLootDependsOnTheSlotAndTheSourceClass) {
  ItemInstance innate;
  innate.SourceEquipment.Class = 1;
  innate.SourceEquipment.Definition.Present = true;
  innate.SourceEquipment.Definition.Suitable = 0;
  ItemInstance plain = innate;
  plain.SourceEquipment.Definition.Suitable = 1;
  struct Case {
    const char* name;
    std::size_t slot;
    ItemInstance item;
    std::uint8_t source;
    bool loot;
  };
  const Case cases[] = {
      {"an innate weapon in slot 0", 0, innate, 0, false},
      {"an innate weapon in slot 1", 1, innate, 1, true},
      {"a weapon in slot 0", 0, plain, 1, true},
      {"a piece in slot 5, source class 0", 5, plain, 0, true},
      {"a piece in slot 5, source class 2", 5, plain, 2, true},
      {"a piece in slot 11, source class 1", 11, plain, 1, false},
      {"an innate piece in slot 2, source class 0", 2, innate, 0, true},
  };
  for (const Case& c : cases) {
    World w = simWorld({body(1, 5, -15, 0)}, nullptr, 12, 12);
    w.equipment.resize(1);
    w.equipment[0][c.slot] = c.item;
    w.entities[0].ActorLoad.Source.Class = c.source;
    EXPECT_EQ(hasTerminalLoot(w, 0), c.loot) << c.name;
  }
}

TEST(Death, LootStaysOnAnOpenCellAndSearchesInsideTheMap) {
  // The body's own open cell takes the loot though a unit stands there and a sack lies there.
  Entity a = body(1, 5, -15, 0);
  a.Purse = 3;
  World w = simWorld({a, simUnit(2, 5, 2)}, nullptr, 12, 12);
  w.sacks.push_back(Sack{.X = 5, .Y = 2});
  LootCell c = terminalLootCell(w, 0);
  EXPECT_TRUE(c.found);
  EXPECT_EQ(std::pair(c.x, c.y), std::pair(5, 2));
  // In the top-left corner the first ring has no top row and its side column starts at row 0:
  // (1, 0) comes before the bottom row's (0, 1).
  Entity corner = body(1, 0, -15, 0);
  corner.Y = 0;
  corner.Purse = 3;
  w = simWorld({corner}, nullptr, 12, 12);
  w.grid[0] = 0x01;
  c = terminalLootCell(w, 0);
  EXPECT_TRUE(c.found);
  EXPECT_EQ(std::pair(c.x, c.y), std::pair(1, 0));
  w.grid[1] = 0x01;
  c = terminalLootCell(w, 0);
  EXPECT_EQ(std::pair(c.x, c.y), std::pair(0, 1));
}

TEST(Death, ABodyWhoseLootFindsNoCellWaitsAndIsCounted) {
  // A body carrying gold on a map with no open cell: each tick's decay pass keeps it in place
  // and the report counts it; a body without loot is torn down at once.
  for (bool loot : {true, false}) {
    Entity a = body(1, 2, -15, 0);
    a.Decay = 1;
    a.Purse = loot ? 7 : 0;
    World w = simWorld({a}, nullptr, 4, 4);
    w.grid.assign(w.grid.size(), 0x01);
    for (int tick = 0; tick < 3; ++tick) {
      const Result<StepReport> r = StepReported(w, {});
      ASSERT_TRUE(r) << r.error().message();
      EXPECT_EQ(r->diagnostics, (StepDiagnostics{.lootWaiting = loot ? 1u : 0u}))
          << loot << " " << tick;
      if (!loot) break;
    }
    ASSERT_EQ(w.entities.size(), 1u);
    EXPECT_EQ(w.entities[0].CorpseDecayed, !loot);
    EXPECT_EQ(w.entities[0].Purse, loot ? 7 : 0);
  }
}

TEST(Death, ABodyLeavesItsPurseAndGearInASackOnItsCell) {
  const auto item = [](std::uint16_t code) { return ItemInstance{.Code = code, .Kind = 1}; };
  for (bool suppressed : {false, true}) {
    Entity a = body(1, 5, -15, 0);
    a.Purse = 6;
    a.SuppressRewards = suppressed;
    World w = simWorld({a}, nullptr, 12, 12);
    w.carried = {{ItemStack{item(30), 2}}};
    w.equipment.resize(1);
    w.equipment[0][0] = item(40);  // the weapon
    w.equipment[0][1] = item(41);
    w.equipment[0][5] = item(45);
    auto dropped = dropTerminalLoot(w, 0);
    ASSERT_TRUE(dropped.has_value()) << dropped.error().message();
    EXPECT_TRUE(*dropped);
    EXPECT_EQ(w.entities[0].Purse, 0u);
    EXPECT_TRUE(w.carried[0].empty());
    EXPECT_EQ(w.equipment[0], WornSlots{});
    if (suppressed) {
      // The purse and the gear are gone with the rewards; nothing was rolled.
      EXPECT_TRUE(w.sacks.empty());
      continue;
    }
    ASSERT_EQ(w.sacks.size(), 1u);
    EXPECT_EQ(w.sacks[0].X, 5);
    EXPECT_EQ(w.sacks[0].Gold, 6u);
    // The pack unit by unit, then the second slot, the weapon, and the other slots in order.
    EXPECT_EQ(w.sacks[0].Items, (std::vector<std::uint16_t>{30, 30, 41, 40, 45}));
  }
}

}  // namespace
}  // namespace vellmark::sim

namespace vellmark::sim {
namespace {

TEST(Death, CastsAtABodyEndWhenTheirSpellNoLongerTakesIt) {
  for (bool second : {false, true}) {
    SCOPED_TRACE(second);
    // Mage 1 heals unit 2 and mage 3 still walks into reach to bolt it; a script bolt and a
    // cast at a cell are aimed there too.
    const World base = testkit::castWorld(second);
    Entity other = base.entities[0];
    other.ID = 3;
    other.Y = 8;
    World w = testkit::simWorld({base.entities[0], base.entities[1], other},
                                second ? testkit::dialectScript(1) : nullptr);
    w.spells = base.spells;
    w.bookCasts = {{.Caster = 1, .Target = 2, .Spell = testkit::kCastHeal, .Phase = 3},
                   {.Caster = 3, .Target = 2, .Spell = testkit::kCastBolt, .Phase = bookApproach}};
    w.entities[2].HasTarget = true;
    w.casts = {{.Spell = testkit::kCastBolt, .Target = 2, .AtUnit = true},
               {.Spell = testkit::kCastBolt, .Target = 2}};
    w.entities[1].HP = -20;
    ASSERT_TRUE(clearInvalidTargetReferences(w, 2));
    // The second game keeps a heal on the body.
    ASSERT_EQ(w.bookCasts.size(), second ? 1u : 0u);
    if (second) {
      EXPECT_EQ(w.bookCasts[0].Caster, 1u);
    }
    EXPECT_FALSE(w.entities[2].HasTarget) << "the approaching mage stands";
    ASSERT_EQ(w.casts.size(), 1u);
    EXPECT_FALSE(w.casts[0].AtUnit);
  }
}

}  // namespace
}  // namespace vellmark::sim
