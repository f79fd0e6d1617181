#include "sim/structureuse.h"

#include <gtest/gtest.h>

#include "sim/buildingvisit.h"
#include "sim/grouppass.h"
#include "sim/movement_services.h"
#include "sim/occupancy.h"
#include "sim/script.h"
#include "sim/tick.h"
#include "sim/world.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

constexpr std::uint8_t kUseCommand = 23;

Structure well(std::uint32_t id, std::uint16_t kind, std::uint16_t uses, std::int32_t amount) {
  return {.ID = id,
          .Field42 = uses,
          .MaxHealth = 5,
          .Col = 8,
          .Row = 8,
          .Width = 1,
          .Height = 1,
          .Attach = 1,
          .Kind = kind,
          .UseAmount = amount};
}

World useWorld(std::vector<Entity> units, std::vector<Structure> structures, bool second = false,
               ScriptRef script = nullptr) {
  if (!script && second) script = testkit::dialectScript(1);
  World w = testkit::simWorld(std::move(units), std::move(script));
  EXPECT_TRUE(DeclareStructures(w, structures));
  return w;
}

// Advances the unit's use with a scratch of its own; the answer of the step.
bool advance(World& w, std::size_t row) {
  ScratchHandle s = tickRouteScratch(w);
  const Result<bool> r = advanceStructureUse(w, *s, row);
  releaseRouteScratch(std::move(s));
  EXPECT_TRUE(r) << r.error().message();
  return r && *r;
}

TEST(StructureUse, BeginningAUse) {
  Entity walker = testkit::simUnit(5, 2, 2);
  walker.TargetX = 9;
  walker.TargetY = 2;
  walker.HasTarget = true;
  walker.GroupSpeed = 7;
  World w = useWorld({testkit::simUnit(2, 1, 1), walker, testkit::simUnit(9, 3, 3)},
                     {well(40, 15, 3, 4), well(41, 28, 0, 0), well(42, 69, 0, 0)});
  ASSERT_EQ(beginStructureUse(w, 1, 40).value(), true);
  EXPECT_EQ(w.structureUses, (std::vector<StructureUse>{{5, 40}}));
  EXPECT_FALSE(w.entities[1].HasTarget);
  EXPECT_EQ(w.entities[1].GroupSpeed, 0);
  EXPECT_TRUE(usesStructure(w, 1));
  EXPECT_FALSE(usesStructure(w, 0));
  // Two units may use one structure; the list stays sorted by unit.
  ASSERT_EQ(beginStructureUse(w, 2, 40).value(), true);
  ASSERT_EQ(beginStructureUse(w, 0, 40).value(), true);
  EXPECT_EQ(w.structureUses, (std::vector<StructureUse>{{2, 40}, {5, 40}, {9, 40}}));
  // A second use by the same unit replaces its first.
  ASSERT_EQ(beginStructureUse(w, 1, 41).value(), true);
  EXPECT_EQ(w.structureUses, (std::vector<StructureUse>{{2, 40}, {5, 41}, {9, 40}}));
  EXPECT_EQ(structureUseIndex(w, 5).index, 1u);
  EXPECT_EQ(structureUseIndex(w, 6).index, 2u);
  EXPECT_FALSE(structureUseIndex(w, 6).found);
  cancelStructureUse(w, 5);
  EXPECT_EQ(w.structureUses, (std::vector<StructureUse>{{2, 40}, {9, 40}}));

  struct Case {
    const char* name;
    std::uint32_t structure;
    std::function<void(World&)> setup;
  };
  const Case refused[] = {
      {"no such structure", 43, [](World&) {}},
      {"a kind that does nothing", 42, [](World&) {}},
      {"a fallen unit", 40, [](World& x) { x.entities[1].HP = -3; }},
      {"a unit off the map", 40, [](World& x) { x.entities[1].OffMap = true; }},
  };
  for (const Case& c : refused) {
    World x = w;
    c.setup(x);
    const World before = x;
    ASSERT_EQ(beginStructureUse(x, 1, c.structure).value(), false) << c.name;
    EXPECT_EQ(x.entities, before.entities) << c.name;
    EXPECT_EQ(x.structureUses, before.structureUses) << c.name;
  }
}

TEST(StructureUse, ReachGrowsWithTheFootprint) {
  struct Case {
    std::uint8_t width;
    std::int32_t cx, cy, reach;
  };
  // A switch at (4, 4); the centre and reach of each width.
  const Case cases[] = {{1, 4, 4, 1}, {2, 4, 4, 1}, {3, 5, 5, 2},
                        {4, 5, 5, 2}, {5, 6, 6, 3}, {7, 6, 6, 3}};
  for (const Case& c : cases) {
    for (std::int32_t extra : {0, 1}) {
      const Structure lever{.ID = 3, .Col = 4, .Row = 4, .Width = c.width, .Height = 1, .Kind = 76};
      World w = useWorld({testkit::simUnit(1, c.cx + c.reach + extra, c.cy)}, {lever});
      ASSERT_EQ(beginStructureUse(w, 0, 3).value(), true);
      const bool settled = advance(w, 0);
      if (extra == 0) {
        // Within reach: used at once (it turns at once).
        EXPECT_TRUE(settled) << int{c.width};
        EXPECT_EQ(w.structures[0].Field42, 1) << int{c.width};
        EXPECT_TRUE(w.structureUses.empty()) << int{c.width};
      } else {
        // One cell too far: it walks to a cell within reach of the centre.
        EXPECT_FALSE(settled) << int{c.width};
        EXPECT_EQ(w.structures[0].Field42, 0) << int{c.width};
        ASSERT_TRUE(w.entities[0].HasTarget) << int{c.width};
        EXPECT_LE(std::max(std::abs(w.entities[0].TargetX - c.cx),
                           std::abs(w.entities[0].TargetY - c.cy)),
                  c.reach)
            << int{c.width};
        EXPECT_TRUE(usesStructure(w, 0));
      }
    }
  }
}

TEST(StructureUse, TurningFirstThenUsing) {
  Entity slow = testkit::simUnit(1, 7, 8);
  slow.Facing = 192;  // west, away from the well at (8, 8)
  slow.RotationSpeed = 16;
  World w = useWorld({slow}, {well(40, 28, 0, 0)});
  ASSERT_EQ(beginStructureUse(w, 0, 40).value(), true);
  EXPECT_TRUE(advance(w, 0));
  EXPECT_TRUE(usesStructure(w, 0));
  EXPECT_EQ(w.structures[0].Field42, 0);
  for (int i = 0; i < 20 && usesStructure(w, 0); ++i) {
    w.entities[0].Facing = w.entities[0].DesiredFacing;
    w.entities[0].TurnRemaining = 0;
    EXPECT_TRUE(advance(w, 0));
  }
  EXPECT_FALSE(usesStructure(w, 0));
  EXPECT_EQ(w.structures[0].Field42, 1);
}

TEST(StructureUse, WhatEachKindDoes) {
  struct Case {
    const char* name;
    Structure s;
    std::int32_t hp, mana, max_mana;
    bool undying;
    std::int32_t want_hp, want_mana;
    std::uint16_t want_field;
  };
  const Case cases[] = {
      {"a health well", well(40, 15, 3, 4), 3, 0, 0, false, 7, 0, 2},
      {"a health well stops at the maximum", well(40, 15, 3, 40), 3, 0, 0, false, 10, 0, 2},
      {"a health well with no uses left", well(40, 15, 0, 4), 3, 0, 0, false, 3, 0, 0},
      {"a health well with a negative count", well(40, 15, 0xFFFF, 4), 3, 0, 0, false, 3, 0,
       0xFFFF},
      {"a health well with no amount", well(40, 15, 2, 0), 3, 0, 0, false, 3, 0, 2},
      {"an undying unit far below", well(40, 15, 1, 4), -40000, 0, 0, true, -32768, 0, 0},
      {"a mana well", well(40, 16, 2, 5), 10, 1, 20, false, 10, 6, 1},
      {"a mana well on a unit without mana spends a use", well(40, 16, 2, 5), 10, 0, 0, false, 10,
       0, 1},
      {"a switch turns on", well(40, 29, 0, 0), 10, 0, 0, false, 10, 0, 1},
      {"a switch at 5 turns off", well(40, 77, 5, 0), 10, 0, 0, false, 10, 0, 0},
  };
  for (const Case& c : cases) {
    Entity u = testkit::simUnit(1, 7, 8);
    u.HP = c.hp;
    u.Mana = c.mana;
    u.MaxMana = c.max_mana;
    u.Undying = c.undying;
    World w = useWorld({u}, {c.s});
    ASSERT_TRUE(applyStructureUse(w, 0, 0)) << c.name;
    EXPECT_EQ(w.entities[0].HP, c.want_hp) << c.name;
    EXPECT_EQ(w.entities[0].Mana, c.want_mana) << c.name;
    EXPECT_EQ(w.structures[0].Field42, c.want_field) << c.name;
  }
}

TEST(StructureUse, ShopsAndBuildings) {
  const Structure shop{.ID = 7, .Col = 8, .Row = 8, .Width = 2, .Height = 2, .Kind = 34};
  // Without visits the first game reports the shop use and the second has no effect.
  for (bool second : {false, true}) {
    World w = useWorld({testkit::simUnit(1, 7, 8)}, {shop}, second);
    CastObservation obs;
    w.castObservation = &obs;
    ASSERT_TRUE(beginStructureUse(w, 0, 7).value());
    EXPECT_TRUE(advance(w, 0));
    w.castObservation = nullptr;
    const std::vector<StructureUse> want =
        second ? std::vector<StructureUse>{} : std::vector<StructureUse>{{1, 7}};
    EXPECT_EQ(obs.shopUses, want) << second;
    EXPECT_EQ(w.structures[0], shop) << second;
    EXPECT_FALSE(usesStructure(w, 0));
  }
  // With visits a visitor goes inside, reported with its visit class; another unit does not.
  for (EntityID visitor : {EntityID{1}, EntityID{2}}) {
    World w = useWorld({testkit::simUnit(1, 7, 8)}, {shop});
    const EntityID party[] = {visitor};
    SetBuildingVisits(w, true, party);
    CastObservation obs;
    w.castObservation = &obs;
    ASSERT_TRUE(beginStructureUse(w, 0, 7).value());
    EXPECT_TRUE(advance(w, 0));
    w.castObservation = nullptr;
    EXPECT_TRUE(obs.shopUses.empty());
    EXPECT_EQ(w.entities[0].OffMap, visitor == 1) << visitor;
    EXPECT_EQ(obs.visits.size(), visitor == 1 ? 1u : 0u) << visitor;
  }
}

TEST(StructureUse, AScriptedStructureRunsItsInstant) {
  // Instants that set register 10 to 7 and to 9, from record slots 2 and 3.
  auto script = NewScript(
      {}, {{.Op = 3, .Args = {10, 7}, .Slot = 2}, {.Op = 3, .Args = {10, 9}, .Slot = 3}}, {});
  ASSERT_TRUE(script) << script.error().message();
  const Structure shrine{
      .ID = 4, .Col = 8, .Row = 8, .Width = 1, .Height = 1, .Kind = 72, .UseAmount = 3};
  World w = useWorld({testkit::simUnit(1, 7, 8)}, {shrine}, false, *script);
  ASSERT_TRUE(beginStructureUse(w, 0, 4).value());
  EXPECT_TRUE(advance(w, 0));
  EXPECT_EQ(w.registers[10], 9);
  // A world without a script has nothing to run.
  World bare = useWorld({testkit::simUnit(1, 7, 8)}, {shrine});
  EXPECT_TRUE(runStructureAction(bare, 3));
}

TEST(StructureUse, PruningDropsUsesThatCanNoLongerHappen) {
  World w = useWorld({testkit::simUnit(1, 1, 1), testkit::simUnit(2, 2, 2),
                      testkit::simUnit(3, 3, 3), testkit::simUnit(4, 4, 4)},
                     {well(40, 15, 3, 4), well(41, 70, 0, 2)});
  w.structureUses = {{1, 40}, {2, 40}, {3, 41}, {4, 40}, {5, 40}, {4, 99}};
  w.entities[1].HP = -2;          // fallen
  w.structures[1].UseAmount = 0;  // its script slot is gone
  w.entities[3].OffMap = true;    // unit 4 inside a building
  ASSERT_TRUE(pruneStructureUses(w));
  EXPECT_EQ(w.structureUses, (std::vector<StructureUse>{{1, 40}}));
}

TEST(StructureUse, ChecksBeforeWritingAndMetadataRestore) {
  struct Case {
    const char* name;
    std::function<void(World&)> setup;
    const char* error;
  };
  const Case cases[] = {
      {"sound", [](World&) {}, nullptr},
      {"a negative amount", [](World& w) { w.structures[0].UseAmount = -1; },
       "sim: invalid structure-use metadata 40"},
      {"an amount without a kind",
       [](World& w) {
         w.structures[0].Kind = 0;
         w.structures[0].UseAmount = 2;
       },
       "sim: invalid structure-use metadata 40"},
      {"a use of an absent unit",
       [](World& w) {
         w.structureUses = {{7, 40}};
       },
       "sim: invalid structure-use actor/target 7/40"},
      {"uses out of order",
       [](World& w) {
         w.structureUses = {{2, 40}, {1, 40}};
       },
       "sim: invalid structure-use actor/target 1/40"},
      {"a use by a unit off the map",
       [](World& w) {
         w.structureUses = {{1, 40}};
         w.entities[0].OffMap = true;
       },
       "sim: invalid structure-use actor/target 1/40"},
  };
  for (const Case& c : cases) {
    World w =
        useWorld({testkit::simUnit(1, 1, 1), testkit::simUnit(2, 2, 2)}, {well(40, 15, 3, 4)});
    c.setup(w);
    const std::optional<Error> err = structureUseFault(w);
    if (c.error == nullptr) {
      EXPECT_FALSE(err) << c.name;
    } else {
      ASSERT_TRUE(err) << c.name;
      EXPECT_EQ(err->message(), c.error) << c.name;
    }
  }

  World w =
      useWorld({}, {well(1, 0, 0, 0), well(2, 72, 0, 0), well(3, 72, 0, 5), well(4, 15, 2, 3)});
  const Structure given[] = {well(1, 16, 0, 6), well(2, 72, 0, 4), well(3, 72, 0, 8),
                             well(4, 16, 0, 9), well(5, 15, 0, 1)};
  RestoreStructureUseMetadata(w, given);
  // An unknown kind takes both; a scripted one without a slot takes the slot; the rest keep
  // theirs.
  EXPECT_EQ(w.structures[0].Kind, 16);
  EXPECT_EQ(w.structures[0].UseAmount, 6);
  EXPECT_EQ(w.structures[1].UseAmount, 4);
  EXPECT_EQ(w.structures[2].UseAmount, 5);
  EXPECT_EQ(w.structures[3].Kind, 15);
  EXPECT_EQ(w.structures[3].UseAmount, 3);
}

TEST(StructureUse, AUnitWalksToAWellAndDrinks) {
  Entity thirsty = testkit::simUnit(1, 2, 2);
  thirsty.HP = 2;
  thirsty.Speed = 32;
  World w = useWorld({thirsty}, {well(40, 15, 5, 5)});
  auto first = StepReported(w, {{.Kind = kUseCommand, .Entity = 1, .X = 40}});
  ASSERT_TRUE(first) << first.error().message();
  int ticks = 1;
  while (usesStructure(w, 0) && ticks < 400) {
    auto step = StepReported(w, {});
    ASSERT_TRUE(step) << step.error().message();
    ++ticks;
  }
  EXPECT_LT(ticks, 400);
  EXPECT_LE(std::max(std::abs(w.entities[0].X - 8), std::abs(w.entities[0].Y - 8)), 1);
  EXPECT_EQ(w.entities[0].HP, 7);
  EXPECT_EQ(w.structures[0].Field42, 4);
}

TEST(StructureUse, FinishingAUseRecordsTheCellInTheGameFormOrder) {
  // Unit 5 has no order record yet and a pending attack notice; unit 6 has a record with a claim.
  Entity first = testkit::simUnit(5, 7, 8);
  first.attackNotice = {.Cell = 0x0203, .Scans = 4};
  World w = useWorld({first, testkit::simUnit(6, 9, 8)}, {well(40, 15, 3, 4)});
  testkit::buildGroupTable(w);
  erase_if(w.savedGroups->Orders, [](const SavedActorOrder& o) { return o.Entity == 5; });
  ASSERT_EQ(savedOrder(w, 5), nullptr);
  SavedActorOrder* kept = *ensureSavedOrder(w, 1);
  kept->Raw[raw::kClaim] = 9;
  for (std::size_t row : {0u, 1u}) {
    SCOPED_TRACE(row);
    ASSERT_EQ(beginStructureUse(w, row, 40).value(), true);
    ASSERT_TRUE(finishStructureUse(w, row));
    EXPECT_FALSE(usesStructure(w, row));
    const Entity& e = w.entities[row];
    const SavedActorOrder* o = savedOrder(w, e.ID);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->Raw[raw::kDestination], e.X);
    EXPECT_EQ(o->Raw[raw::kDestination + 1], e.Y);
    EXPECT_EQ(o->Raw[raw::kClaim], 0);
    const SavedGroup& g = w.savedGroups->Groups[*savedGroupOf(w, e.ID)];
    EXPECT_EQ(g.AI[ai::kGoalX], e.X);
    EXPECT_EQ(g.AI[ai::kGoalY], e.Y);
  }
  // The new record took the notice over.
  EXPECT_EQ(savedOrder(w, 5)->Raw[raw::kNoticeCell], 0x03);
  EXPECT_EQ(savedOrder(w, 5)->Raw[raw::kNoticeScans], 4);
  EXPECT_EQ(w.entities[0].attackNotice.Scans, 0);
}

}  // namespace
}  // namespace vellmark::sim
